// Draws the demo site's pictures: article illustrations, list previews and the Live blog's
// attachment sizes. Flat shapes only, so every file stays a few kilobytes. Run once and commit
// the output; the build does not use this program.
//
//   g++ -std=c++20 -O2 demo-site/tools/make_images.cpp -o /tmp/make_images
//   /tmp/make_images demo-site/data/files
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

struct Rgb {
    int r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
    return {static_cast<int>(a.r + (b.r - a.r) * t), static_cast<int>(a.g + (b.g - a.g) * t),
            static_cast<int>(a.b + (b.b - a.b) * t)};
}

class Canvas {
  public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 3, 0) {}

    int width() const { return w_; }
    int height() const { return h_; }

    void set(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 3];
        p[0] = static_cast<uint8_t>(std::clamp(c.r, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp(c.g, 0, 255));
        p[2] = static_cast<uint8_t>(std::clamp(c.b, 0, 255));
    }

    // Vertical gradient in a few flat bands, which compresses far better than a smooth one.
    void bands(Rgb top, Rgb bottom, int count) {
        for (int y = 0; y < h_; ++y) {
            int band = y * count / h_;
            Rgb c = mix(top, bottom, count > 1 ? static_cast<double>(band) / (count - 1) : 0.0);
            for (int x = 0; x < w_; ++x) set(x, y, c);
        }
    }

    void smooth(Rgb top, Rgb bottom) {
        for (int y = 0; y < h_; ++y) {
            Rgb c = mix(top, bottom, static_cast<double>(y) / std::max(1, h_ - 1));
            for (int x = 0; x < w_; ++x) set(x, y, c);
        }
    }

    void rect(int x0, int y0, int w, int h, Rgb c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) set(x, y, c);
    }

    void roundRect(int x0, int y0, int w, int h, int r, Rgb c) {
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                int dx = std::max({x0 + r - x, 0, x - (x0 + w - 1 - r)});
                int dy = std::max({y0 + r - y, 0, y - (y0 + h - 1 - r)});
                if (dx * dx + dy * dy <= r * r) set(x, y, c);
            }
        }
    }

    void circle(int cx, int cy, int r, Rgb c) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y, c);
    }

    void ring(int cx, int cy, int r, int thickness, Rgb c) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) {
                int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d2 <= r * r && d2 >= (r - thickness) * (r - thickness)) set(x, y, c);
            }
    }

    // Grey bars standing in for lines of text.
    void textLines(int x0, int y0, int w, int lines, int step, Rgb c) {
        for (int i = 0; i < lines; ++i) {
            int len = w - ((i * 37) % (w / 3 + 1));
            rect(x0, y0 + i * step, len, std::max(2, step / 3), c);
        }
    }

    bool writePng(const std::filesystem::path& path) const {
        return stbi_write_png(path.c_str(), w_, h_, 3, px_.data(), w_ * 3) != 0;
    }
    bool writeJpg(const std::filesystem::path& path, int quality) const {
        return stbi_write_jpg(path.c_str(), w_, h_, 3, px_.data(), quality) != 0;
    }

  private:
    int w_, h_;
    std::vector<uint8_t> px_;
};

const Rgb kWhite{250, 250, 250};
const Rgb kBlack{24, 24, 28};
const Rgb kGrey{150, 150, 156};
const Rgb kLight{214, 214, 220};

// A phone seen from the front, screen filled with a simple interface.
void drawPhone(Canvas& c, int x, int y, int w, int h, Rgb screenTop, Rgb screenBottom) {
    c.roundRect(x, y, w, h, w / 7, kBlack);
    int m = std::max(3, w / 16);
    Canvas& s = c;
    for (int yy = y + m * 2; yy < y + h - m * 2; ++yy) {
        Rgb col = mix(screenTop, screenBottom, static_cast<double>(yy - y) / h);
        for (int xx = x + m; xx < x + w - m; ++xx) s.set(xx, yy, col);
    }
    c.roundRect(x + w / 2 - w / 6, y + m / 2 + 1, w / 3, std::max(2, m), 2, {40, 40, 44});
    int icon = std::max(4, (w - 2 * m) / 5);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            c.roundRect(x + m + icon / 2 + col * (icon + icon / 3),
                        y + m * 3 + row * (icon + icon / 3), icon, icon, icon / 4,
                        mix({255, 255, 255}, screenTop, 0.25 * col + 0.1 * row));
}

void drawLaptop(Canvas& c, int x, int y, int w, int h, Rgb screen) {
    int lidH = h * 4 / 5;
    c.roundRect(x + w / 12, y, w - w / 6, lidH, 6, {60, 60, 66});
    c.rect(x + w / 12 + 6, y + 6, w - w / 6 - 12, lidH - 12, screen);
    c.textLines(x + w / 12 + 16, y + 18, w / 2, 4, 10, mix(screen, kWhite, 0.5));
    c.roundRect(x, y + lidH, w, h - lidH, 4, kLight);
    c.rect(x + w / 2 - w / 10, y + lidH, w / 5, 3, kGrey);
}

void drawWatch(Canvas& c, int cx, int cy, int size, Rgb face, Rgb band) {
    c.rect(cx - size / 3, cy - size, size * 2 / 3, size * 2, band);
    c.roundRect(cx - size / 2, cy - size / 2, size, size, size / 4, kBlack);
    c.roundRect(cx - size / 2 + 5, cy - size / 2 + 5, size - 10, size - 10, size / 5, face);
    c.ring(cx, cy, size / 4, 4, {255, 90, 90});
    c.ring(cx, cy, size / 4 - 6, 4, {150, 255, 90});
}

void drawChart(Canvas& c, const std::vector<int>& values, Rgb bar) {
    c.bands({246, 246, 248}, {236, 236, 240}, 2);
    int n = static_cast<int>(values.size());
    int maxV = *std::max_element(values.begin(), values.end());
    int slot = (c.width() - 40) / n;
    for (int i = 0; i < n; ++i) {
        int h = (c.height() - 50) * values[i] / maxV;
        c.rect(28 + i * slot + slot / 6, c.height() - 24 - h, slot * 2 / 3, h,
               mix(bar, kWhite, 0.08 * i));
        c.rect(28 + i * slot + slot / 4, c.height() - 16, slot / 2, 4, kGrey);
    }
    c.rect(20, c.height() - 24, c.width() - 32, 2, kGrey);
    c.rect(20, 16, 2, c.height() - 40, kGrey);
}

void drawTweak(Canvas& c, Rgb accent) {
    c.bands({242, 242, 247}, {242, 242, 247}, 1);
    c.rect(0, 0, c.width(), 26, {248, 248, 250});
    c.rect(0, 26, c.width(), 1, kLight);
    for (int i = 0; i < 5; ++i) {
        int y = 40 + i * 30;
        c.rect(10, y, c.width() - 20, 26, kWhite);
        c.roundRect(16, y + 5, 16, 16, 4, mix(accent, kWhite, 0.15 * i));
        c.textLines(40, y + 10, c.width() / 2, 1, 8, kGrey);
        bool on = (i % 2) == 0;
        c.roundRect(c.width() - 54, y + 5, 34, 16, 8, on ? Rgb{76, 217, 100} : kLight);
        c.circle(on ? c.width() - 28 : c.width() - 46, y + 13, 7, kWhite);
    }
}

struct Output {
    std::filesystem::path root;
    int written = 0;
    void save(const Canvas& c, const std::string& rel) {
        std::filesystem::path p = root / rel;
        std::filesystem::create_directories(p.parent_path());
        std::string ext = p.extension().string();
        bool ok = (ext == ".png") ? c.writePng(p) : c.writeJpg(p, 60);
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", p.c_str());
            std::exit(1);
        }
        ++written;
    }
};

void articleImages(Output& out) {
    const std::string dir = "forum/images/2026/12/";
    {
        Canvas c(320, 200);
        c.smooth({40, 44, 70}, {12, 12, 20});
        drawPhone(c, 70, 30, 80, 150, {255, 160, 80}, {200, 60, 120});
        drawPhone(c, 170, 30, 80, 150, {90, 170, 255}, {60, 80, 200});
        out.save(c, dir + "iphone-fold-1.jpg");
    }
    {
        Canvas c(320, 200);
        c.bands({236, 238, 244}, {210, 214, 226}, 3);
        c.roundRect(60, 30, 200, 150, 18, kBlack);
        c.rect(158, 36, 4, 138, {60, 60, 64});
        c.rect(72, 44, 84, 124, {120, 190, 255});
        c.rect(164, 44, 84, 124, {255, 200, 120});
        out.save(c, dir + "iphone-fold-2.png");
    }
    {
        Canvas c(320, 200);
        c.smooth({30, 30, 36}, {70, 70, 80});
        drawLaptop(c, 40, 40, 240, 130, {40, 90, 170});
        out.save(c, dir + "macbook-m5-1.jpg");
    }
    {
        Canvas c(320, 200);
        drawChart(c, {38, 52, 61, 74, 100}, {90, 120, 220});
        out.save(c, dir + "macbook-m5-2.png");
    }
    {
        Canvas c(300, 200);
        c.bands({250, 250, 252}, {238, 238, 244}, 2);
        drawPhone(c, 110, 20, 80, 165, {250, 250, 255}, {230, 232, 240});
        out.save(c, dir + "ios-27-beta.png");
    }
    {
        Canvas c(300, 200);
        c.bands({28, 28, 34}, {28, 28, 34}, 1);
        drawPhone(c, 40, 20, 80, 165, {60, 60, 80}, {20, 20, 30});
        drawPhone(c, 180, 20, 80, 165, {250, 250, 255}, {220, 224, 236});
        out.save(c, dir + "ios-27-beta-2.png");
    }
    {
        Canvas c(320, 200);
        c.smooth({210, 120, 60}, {90, 40, 30});
        drawWatch(c, 160, 100, 90, {10, 10, 12}, {255, 120, 40});
        out.save(c, dir + "watch-ultra.jpg");
    }
    {
        Canvas c(320, 200);
        c.smooth({200, 210, 230}, {120, 130, 160});
        c.roundRect(70, 70, 180, 60, 30, {50, 50, 56});
        c.roundRect(84, 80, 70, 40, 18, {90, 140, 200});
        c.roundRect(166, 80, 70, 40, 18, {90, 140, 200});
        c.rect(40, 94, 30, 10, kGrey);
        c.rect(250, 94, 30, 10, kGrey);
        out.save(c, dir + "vision-air.jpg");
    }
    {
        Canvas c(280, 200);
        c.bands({244, 244, 246}, {228, 228, 232}, 2);
        c.roundRect(80, 60, 120, 100, 30, kWhite);
        c.rect(80, 100, 120, 2, kLight);
        c.circle(140, 130, 4, {80, 200, 120});
        out.save(c, dir + "airpods-case.png");
    }
    {
        Canvas c(320, 200);
        c.smooth({150, 110, 200}, {60, 40, 110});
        c.roundRect(100, 24, 120, 160, 12, kBlack);
        c.rect(108, 32, 104, 144, {240, 190, 220});
        c.textLines(116, 44, 80, 8, 14, {200, 140, 180});
        out.save(c, dir + "ipad-mini.jpg");
    }
    {
        Canvas c(320, 200);
        c.smooth({60, 60, 68}, {20, 20, 24});
        c.roundRect(100, 70, 120, 70, 10, {200, 200, 206});
        for (int i = 0; i < 8; ++i) c.circle(118 + i * 12, 128, 3, {60, 60, 64});
        out.save(c, dir + "mac-studio.jpg");
    }
    {
        Canvas c(320, 160);
        c.bands({240, 240, 244}, {240, 240, 244}, 1);
        c.roundRect(20, 30, 280, 100, 10, {200, 200, 206});
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 14; ++col)
                c.roundRect(30 + col * 19, 40 + row * 17, 16, 14, 3, kWhite);
        out.save(c, dir + "keyboard.png");
    }
    {
        Canvas c(320, 200);
        drawChart(c, {100, 84, 92, 71, 66, 80}, {230, 110, 70});
        out.save(c, dir + "chart-sales.png");
    }
    {
        Canvas c(300, 200);
        c.bands({240, 244, 252}, {240, 244, 252}, 1);
        for (int i = 0; i < 4; ++i) {
            c.roundRect(20, 20 + i * 44, 36, 36, 9, mix({30, 130, 255}, {255, 80, 120}, i / 3.0));
            c.textLines(66, 28 + i * 44, 150, 2, 12, kGrey);
            c.roundRect(230, 30 + i * 44, 50, 18, 9, {225, 232, 245});
        }
        out.save(c, dir + "app-store.png");
    }
    {
        Canvas c(260, 200);
        drawTweak(c, {120, 90, 220});
        out.save(c, dir + "cydia-tweak-1.png");
    }
    {
        Canvas c(260, 200);
        drawTweak(c, {240, 140, 40});
        out.save(c, dir + "cydia-tweak-2.png");
    }
    {
        Canvas c(300, 180);
        c.bands({30, 30, 30}, {30, 30, 30}, 1);
        c.textLines(20, 20, 220, 8, 18, {90, 230, 120});
        out.save(c, dir + "jailbreak-tool.png");
    }
    {
        // Several dots and an upper-case extension in one name, as some authors upload them.
        Canvas c(300, 200);
        c.smooth({245, 245, 250}, {215, 220, 235});
        drawPhone(c, 40, 20, 80, 160, {255, 255, 255}, {240, 240, 244});
        drawPhone(c, 180, 20, 80, 160, {30, 30, 36}, {10, 10, 12});
        out.save(c, dir + "screen.v2.JPG");
    }
    {
        Canvas c(260, 200);
        drawTweak(c, {140, 140, 150});
        out.save(c, dir + "settings-screen.png");
    }
    {
        Canvas c(320, 200);
        c.smooth({120, 200, 190}, {40, 120, 130});
        c.roundRect(80, 30, 160, 110, 8, {230, 230, 234});
        c.rect(88, 38, 144, 88, {80, 150, 230});
        c.rect(150, 140, 20, 24, {200, 200, 206});
        c.roundRect(125, 162, 70, 8, 3, {200, 200, 206});
        out.save(c, dir + "imac.jpg");
    }
}

void previews(Output& out) {
    const std::string dir = "previews/";
    auto base = [](Rgb a, Rgb b) {
        Canvas c(140, 105);
        c.smooth(a, b);
        return c;
    };
    {
        Canvas c = base({40, 44, 70}, {12, 12, 20});
        drawPhone(c, 50, 12, 40, 82, {255, 160, 80}, {200, 60, 120});
        out.save(c, dir + "iphone.jpg");
    }
    {
        Canvas c = base({30, 30, 36}, {70, 70, 80});
        drawLaptop(c, 15, 20, 110, 65, {40, 90, 170});
        out.save(c, dir + "mac.jpg");
    }
    {
        Canvas c(140, 105);
        c.bands({250, 250, 252}, {236, 236, 242}, 2);
        drawPhone(c, 50, 10, 40, 85, {90, 170, 255}, {60, 80, 200});
        out.save(c, dir + "ios.png");
    }
    {
        Canvas c = base({210, 120, 60}, {90, 40, 30});
        drawWatch(c, 70, 52, 44, {10, 10, 12}, {255, 120, 40});
        out.save(c, dir + "watch.jpg");
    }
    {
        Canvas c = base({150, 110, 200}, {60, 40, 110});
        c.roundRect(42, 10, 56, 85, 8, kBlack);
        c.rect(46, 14, 48, 77, {240, 190, 220});
        out.save(c, dir + "ipad.jpg");
    }
    {
        Canvas c(140, 105);
        drawTweak(c, {120, 90, 220});
        out.save(c, dir + "cydia.png");
    }
    {
        Canvas c(140, 105);
        c.bands({240, 244, 252}, {240, 244, 252}, 1);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                c.roundRect(14 + j * 30, 12 + i * 30, 24, 24, 6,
                            mix({30, 130, 255}, {255, 80, 120}, (i * 4 + j) / 11.0));
        out.save(c, dir + "apps.png");
    }
    {
        Canvas c(140, 105);
        drawChart(c, {40, 62, 55, 90}, {90, 120, 220});
        out.save(c, dir + "chart.png");
    }
    {
        Canvas c(140, 105);
        c.bands({244, 244, 246}, {228, 228, 232}, 2);
        c.roundRect(40, 25, 60, 55, 16, kWhite);
        c.rect(40, 48, 60, 2, kLight);
        out.save(c, dir + "airpods.png");
    }
    {
        Canvas c = base({200, 210, 230}, {120, 130, 160});
        c.roundRect(25, 35, 90, 34, 17, {50, 50, 56});
        c.roundRect(32, 41, 36, 22, 10, {90, 140, 200});
        c.roundRect(72, 41, 36, 22, 10, {90, 140, 200});
        out.save(c, dir + "vision.jpg");
    }
    {
        Canvas c = base({60, 60, 68}, {20, 20, 24});
        c.roundRect(35, 35, 70, 40, 6, {200, 200, 206});
        out.save(c, dir + "mac-studio.jpg");
    }
    {
        Canvas c(140, 105);
        c.bands({30, 30, 30}, {30, 30, 30}, 1);
        c.textLines(12, 14, 100, 5, 16, {90, 230, 120});
        out.save(c, dir + "terminal.png");
    }
    {
        Canvas c = base({230, 60, 70}, {120, 20, 40});
        c.circle(70, 52, 30, kWhite);
        c.circle(70, 52, 22, {230, 60, 70});
        c.rect(60, 40, 26, 24, kWhite);
        out.save(c, dir + "live.jpg");
    }
    {
        Canvas c(140, 105);
        c.bands({250, 246, 236}, {250, 246, 236}, 1);
        for (int i = 0; i < 4; ++i) {
            c.rect(16, 16 + i * 20, 8, 8, kGrey);
            c.rect(30, 16 + i * 20, 20 + i * 22, 8, mix({90, 120, 220}, {230, 110, 70}, i / 3.0));
        }
        out.save(c, dir + "poll.png");
    }
}

void liveImages(Output& out) {
    const std::string dir = "live/wp-content/uploads/2026/12/";
    auto stage = [](int w, int h) {
        Canvas c(w, h);
        c.smooth({10, 10, 16}, {30, 30, 44});
        c.rect(0, h * 3 / 4, w, h / 4, {50, 40, 40});
        c.roundRect(w / 5, h / 8, w * 3 / 5, h / 2, std::max(3, w / 60), {220, 220, 230});
        c.circle(w / 2, h / 3, h / 8, {20, 20, 24});
        c.circle(w / 2, h * 5 / 8, h / 16, {240, 200, 160});
        return c;
    };
    out.save(stage(400, 266), dir + "stage.jpg");
    out.save(stage(300, 200), dir + "stage-300x200.jpg");
    out.save(stage(600, 400), dir + "stage-600x400.jpg");
    auto hands = [](int w, int h) {
        Canvas c(w, h);
        c.smooth({200, 190, 180}, {150, 140, 130});
        drawPhone(c, w * 2 / 5, h / 8, w / 5, h * 3 / 4, {255, 170, 90}, {210, 70, 130});
        c.roundRect(w * 3 / 10, h * 5 / 8, w / 8, h / 3, w / 30, {230, 190, 160});
        c.roundRect(w * 6 / 10, h * 5 / 8, w / 8, h / 3, w / 30, {230, 190, 160});
        return c;
    };
    out.save(hands(400, 266), dir + "hands-on.jpg");
    out.save(hands(300, 200), dir + "hands-on-300x200.jpg");
    out.save(hands(600, 400), dir + "hands-on-600x400.jpg");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <demo-site/data/files>\n", argv[0]);
        return 2;
    }
    Output out{argv[1]};
    articleImages(out);
    previews(out);
    liveImages(out);
    std::printf("%d images written under %s\n", out.written, argv[1]);
    return 0;
}
