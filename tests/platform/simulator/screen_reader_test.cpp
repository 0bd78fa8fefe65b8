#include "platform/simulator/screen_reader.h"

#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/paging_scroll_view.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/popover_controller.h"
#include "platform/ui/styled_text_view.h"
#include "platform/ui/swipe_gesture_recognizer.h"
#include "platform/ui/switch.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/text_field.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/web_view.h"
#include "tests/platform/simulator/screen_fixture.h"

namespace platform::simulator {
namespace {

using testing::RowsSource;
using ui::Rect;

// A screen with a table of 20 rows under a navigation bar, and labels that do not show.
class ListScreen : public ui::ViewController {
  public:
    void viewDidLoad() override {
        setTitle("Новости");
        const auto& root = view();
        table = std::make_shared<ui::TableView>(root->bounds());
        table->setAutoresizingMask(ui::Autoresizing::FlexibleHeight);
        table->setDataSource(source);
        root->addSubview(table);
        for (auto [text, hidden, alpha, frame] :
             {std::tuple{"hidden", true, 1.0f, Rect(0, 0, 100, 20)},
              std::tuple{"transparent", false, 0.0f, Rect(0, 0, 100, 20)},
              std::tuple{"off screen", false, 1.0f, Rect(0, 2000, 100, 20)}}) {
            auto label = std::make_shared<ui::Label>(frame);
            label->setText(text);
            label->setHidden(hidden);
            label->setAlpha(alpha);
            root->addSubview(label);
        }
    }

    std::shared_ptr<RowsSource> source = std::make_shared<RowsSource>(20);
    std::shared_ptr<ui::TableView> table;
};

class ScreenReaderTest : public testing::ScreenFixture {
  protected:
    std::shared_ptr<ListScreen> showList() {
        auto list = std::make_shared<ListScreen>();
        window_->setRootViewController(ui::NavigationController::withRootViewController(list));
        advance(1);
        return list;
    }
};

TEST_F(ScreenReaderTest, PrintsTheFrontScreenInSectionsWithNumberedElements) {
    auto list = showList();
    const auto screen = readScreen(*window_, "phone");
    EXPECT_EQ(screen.text.substr(0, screen.text.find('\n')), "phone · portrait · Новости");
    EXPECT_NE(screen.text.find("── navigation bar\n   Новости\n"), std::string::npos)
        << screen.text;
    // 416 points of table show rows 1 to 10 of 44 points each.
    EXPECT_NE(screen.text.find("── content\n   [1] table, rows 1–10 of 20\n   [2] Row 1\n"),
              std::string::npos)
        << screen.text;
    EXPECT_NE(screen.text.find("[11] Row 10\n"), std::string::npos) << screen.text;
    EXPECT_EQ(screen.text.find("Row 11"), std::string::npos);
    for (const char* unseen : {"hidden", "transparent", "off screen"})
        EXPECT_EQ(screen.text.find(unseen), std::string::npos) << unseen;
    ASSERT_EQ(screen.elements.size(), 11u);
    // The numbers follow the reading order, and each point lands on its element.
    EXPECT_EQ(screen.element(1)->view.lock(), list->table);
    const auto row3 = screen.element(4);
    ASSERT_NE(row3, nullptr);
    EXPECT_EQ(window_->hitTest(row3->point)->isDescendantOfView(row3->view.lock().get()), true);
    EXPECT_EQ(screen.element(12), nullptr);

    list->table->setContentOffset(ui::Point{0, 440});
    advance(0.1);
    const auto scrolled = readScreen(*window_, "phone");
    EXPECT_NE(scrolled.text.find("[1] table, rows 11–20 of 20, offset 440\n   [2] Row 11\n"),
              std::string::npos)
        << scrolled.text;
}

TEST_F(ScreenReaderTest, AnAlertCoversTheScreenAndTakesTheNumbers) {
    showList();
    auto alert = std::make_shared<ui::AlertView>("Ошибка", "Не смогли загрузить новости.",
                                                 std::weak_ptr<ui::AlertViewDelegate>(), "ОК");
    alert->show();
    advance(1);
    const auto screen = readScreen(*window_, "phone");
    EXPECT_NE(screen.text.find("   Row 1\n"), std::string::npos) << screen.text;
    EXPECT_NE(screen.text.find("── over it\n   alert: Ошибка\n"), std::string::npos) << screen.text;
    ASSERT_EQ(screen.elements.size(), 1u) << screen.text;
    EXPECT_NE(screen.text.find("[1] ОК"), std::string::npos);
    ui::TouchDriver().tap(screen.element(1)->point);
    EXPECT_FALSE(alert->isVisible());
}

// A bar of the project's own says what it stands for; a view that draws its content says
// what it shows.
class OwnTabBar : public ui::View {
  public:
    using View::View;
    ui::ScreenRole screenRole() const override { return ui::ScreenRole::TabBar; }
};

TEST_F(ScreenReaderTest, ScreenRolesAndAccessibilityLabelsShapeTheText) {
    auto screen = std::make_shared<ui::ViewController>();
    window_->setRootViewController(screen);
    const auto& root = screen->view();
    auto bar = std::make_shared<OwnTabBar>(Rect(0, 411, 320, 49));
    for (int i = 0; i < 2; ++i) {
        auto button = std::make_shared<ui::Button>(Rect(10 + 150.0f * i, 0, 140, 49));
        button->setTitle(i == 0 ? "Главное" : "Live", ui::ControlState::Normal);
        button->setSelected(i == 0);
        bar->addSubview(button);
    }
    root->addSubview(bar);
    auto drawn = std::make_shared<ui::View>(Rect(0, 0, 320, 100));
    drawn->setAccessibilityLabel("График продаж");
    auto inside = std::make_shared<ui::Label>(Rect(0, 0, 100, 20));
    inside->setText("not read");
    drawn->addSubview(inside);
    drawn->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>());
    root->addSubview(drawn);
    advance(1);

    const auto read = readScreen(*window_, "phone");
    EXPECT_NE(read.text.find("── content\n   [1] График продаж\n"), std::string::npos) << read.text;
    EXPECT_NE(read.text.find("── tab bar\n   [2] Главное (selected)   [3] Live\n"),
              std::string::npos)
        << read.text;
    EXPECT_EQ(read.text.find("not read"), std::string::npos);
}

// An opaque view laid over the whole of a sibling hides it; a see-through one does not.
TEST_F(ScreenReaderTest, AnOpaqueOverlayHidesTheViewsItCovers) {
    auto list = showList();
    const auto& root = list->view();
    auto overlay = std::make_shared<ui::View>(root->bounds());
    overlay->setBackgroundColor(graphics::Color::black().withAlpha(0.5f));
    auto text = std::make_shared<ui::Label>(Rect(0, 100, 320, 20));
    text->setText("Поверх списка");
    overlay->addSubview(text);
    root->addSubview(overlay);
    advance(1);
    const auto seeThrough = readScreen(*window_, "phone");
    EXPECT_NE(seeThrough.text.find("Row 1\n"), std::string::npos) << seeThrough.text;

    overlay->setBackgroundColor(graphics::Color::white());
    const auto covered = readScreen(*window_, "phone");
    EXPECT_EQ(covered.text.find("Row 1"), std::string::npos) << covered.text;
    EXPECT_NE(covered.text.find("── content\n   Поверх списка\n"), std::string::npos)
        << covered.text;
    EXPECT_TRUE(covered.elements.empty());

    // Smaller than the table, it hides nothing of it.
    overlay->setFrame(Rect(0, 0, 320, 100));
    EXPECT_NE(readScreen(*window_, "phone").text.find("Row 1\n"), std::string::npos);

    // A bar over the part of a view that the window does not cut off hides it (a marker
    // waiting under a bottom panel, half below the screen); a bar over less of it does not.
    overlay->removeFromSuperview();
    const float bottom = root->bounds().height();
    auto waiting = std::make_shared<ui::Label>(Rect(0, bottom - 10, 320, 40));
    waiting->setText("Под панелью");
    root->addSubview(waiting);
    auto panel = std::make_shared<ui::View>(Rect(0, bottom - 20, 320, 20));
    panel->setBackgroundColor(graphics::Color::white());
    root->addSubview(panel);
    EXPECT_EQ(readScreen(*window_, "phone").text.find("Под панелью"), std::string::npos);
    panel->setFrame(Rect(0, bottom - 5, 320, 5));
    EXPECT_NE(readScreen(*window_, "phone").text.find("Под панелью"), std::string::npos);
}

// A scrolling area reads its contents line by line; a small element keeps them on its line.
TEST_F(ScreenReaderTest, ALargeElementHoldingElementsReadsAsAnArea) {
    auto screen = std::make_shared<ui::ViewController>();
    window_->setRootViewController(screen);
    auto scroll = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 300));
    scroll->setContentSize({320, 600});
    for (int i = 0; i < 2; ++i) {
        auto button = std::make_shared<ui::Button>(Rect(10, 10 + 50.0f * i, 300, 40));
        button->setTitle(i == 0 ? "Первая" : "Вторая", ui::ControlState::Normal);
        scroll->addSubview(button);
    }
    screen->view()->addSubview(scroll);
    auto row = std::make_shared<ui::View>(Rect(0, 320, 320, 44));
    row->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>());
    auto inRow = std::make_shared<ui::Button>(Rect(250, 5, 60, 30));
    inRow->setTitle("Ещё", ui::ControlState::Normal);
    row->addSubview(inRow);
    screen->view()->addSubview(row);
    advance(1);

    const auto read = readScreen(*window_, "phone");
    EXPECT_NE(read.text.find("── content\n   [1] scroll offset 0 of 600\n   [2] Первая\n"
                             "   [3] Вторая\n   [4] [5] Ещё\n"),
              std::string::npos)
        << read.text;
}

// A bar reads from left to right by the middles of its items, whatever their tops: a title
// label as wide as the bar comes between the buttons at its ends.
TEST_F(ScreenReaderTest, ABarReadsAcrossByTheMiddlesOfItsItems) {
    auto screen = std::make_shared<ui::ViewController>();
    window_->setRootViewController(screen);
    auto bar = std::make_shared<OwnTabBar>(Rect(0, 0, 320, 44));
    auto title = std::make_shared<ui::Label>(Rect(0, 0, 320, 44));
    title->setText("Статья");
    title->setTextAlignment(graphics::TextAlignment::Center);
    bar->addSubview(title);
    for (auto [text, left] : {std::pair{"Правка", 250.0f}, std::pair{"Назад", 5.0f}}) {
        auto button = std::make_shared<ui::Button>(Rect(left, 6, 65, 31));
        button->setTitle(text, ui::ControlState::Normal);
        bar->addSubview(button);
    }
    screen->view()->addSubview(bar);
    advance(1);

    const auto read = readScreen(*window_, "phone");
    EXPECT_NE(read.text.find("── tab bar\n   [1] Назад   Статья   [2] Правка\n"), std::string::npos)
        << read.text;
}

TEST_F(ScreenReaderTest, AWebPageReadsAsParagraphsWithItsLinksNumbered) {
    auto screen = std::make_shared<ui::ViewController>();
    window_->setRootViewController(screen);
    auto web = std::make_shared<ui::WebView>(Rect(0, 0, 320, 460));
    screen->view()->addSubview(web);
    web->loadHTMLString(
        "<html><body><h1>Заголовок</h1><p>Текст со <a href=\"http://example.invalid/t\">ссылкой "
        "внутри</a> абзаца.</p><p><img src=\"missing.png\" width=\"40\" height=\"30\"></p>"
        "<iframe src=\"clips/talk.mp4\" width=\"200\" height=\"100\"></iframe></body></html>",
        "file:///nowhere/");
    ASSERT_TRUE(kalvani::testing::pump([&] { return !web->isLoading(); }));

    const auto read = readScreen(*window_, "phone");
    // The page itself takes drags (it always bounces), its link and its video taps.
    EXPECT_NE(read.text.find("   [1] web page, offset 0 of "), std::string::npos) << read.text;
    EXPECT_NE(read.text.find("   Заголовок\n   Текст со [2] ссылкой внутри абзаца.\n"
                             "   [no image missing.png 40x30]\n   [3] [video talk.mp4 200x100]\n"),
              std::string::npos)
        << read.text;
    ASSERT_NE(read.element(3), nullptr);
    ASSERT_TRUE(read.element(3)->activate);
    EXPECT_TRUE(read.element(3)->activate());  // the video plays full screen
    EXPECT_NE(readScreen(*window_, "phone").text.find("Видео: talk.mp4"), std::string::npos);
    ASSERT_TRUE(read.element(2)->activate);
    EXPECT_TRUE(read.element(2)->activate());  // the link's tap starts a load
    ASSERT_TRUE(kalvani::testing::pump([&] { return !web->isLoading(); }));

    // Under a see-through popup background the page still shows, but touches reach the popup.
    auto veil = std::make_shared<ui::View>(screen->view()->bounds());
    veil->setBackgroundColor(graphics::Color::black().withAlpha(0.4f));
    screen->view()->addSubview(veil);
    const auto veiled = readScreen(*window_, "phone");
    EXPECT_NE(veiled.text.find("   web page, offset 0 of "), std::string::npos) << veiled.text;
    EXPECT_NE(veiled.text.find("   Текст со ссылкой внутри абзаца.\n"
                               "   [no image missing.png 40x30]\n   [video talk.mp4 200x100]\n"),
              std::string::npos)
        << veiled.text;
}

TEST_F(ScreenReaderTest, AGestureContainerReadsItsContentLineByLine) {
    auto screen = std::make_shared<ui::ViewController>();
    window_->setRootViewController(screen);
    auto page = std::make_shared<ui::View>(Rect(0, 0, 320, 400));
    page->addGestureRecognizer(std::make_shared<ui::PanGestureRecognizer>());
    auto doubleTap = std::make_shared<ui::TapGestureRecognizer>();
    doubleTap->setNumberOfTapsRequired(2);
    page->addGestureRecognizer(doubleTap);
    auto label = std::make_shared<ui::Label>(Rect(10, 10, 300, 20));
    label->setText("Первая строка");
    auto button = std::make_shared<ui::Button>(Rect(10, 40, 100, 30));
    button->setTitle(std::string("Дальше"), ui::ControlState::Normal);
    page->addSubview(label);
    page->addSubview(button);
    screen->view()->addSubview(page);
    // A gesture view without elements inside keeps its content on its line.
    auto chip = std::make_shared<ui::View>(Rect(10, 300, 100, 30));
    chip->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>());
    auto chipLabel = std::make_shared<ui::Label>(Rect(0, 0, 100, 30));
    chipLabel->setText("Метка");
    chip->addSubview(chipLabel);
    page->addSubview(chip);

    const auto read = readScreen(*window_, "phone");
    EXPECT_NE(read.text.find("   [1] (drag, double tap)\n   Первая строка\n   [2] Дальше\n"
                             "   [3] Метка\n"),
              std::string::npos)
        << read.text;
}

// A page of labels, each in a tappable cell that says what kind of cell it is.
class Cell : public ui::View {
  public:
    using View::View;
    std::optional<std::string> accessibilityValue() const override { return std::string("1×1"); }
};

class LabelPage : public ui::View, public ui::PagingScrollViewPage {
  public:
    using View::View;
    std::string reuseIdentifier() const override { return "LabelPage"; }
};

class LabelPages : public ui::PagingScrollViewDataSource {
  public:
    int numberOfPagesInPagingScrollView(ui::PagingScrollView&) override { return 3; }
    ui::ViewPtr pagingScrollViewPageViewForIndex(ui::PagingScrollView&, int index) override {
        auto page = std::make_shared<LabelPage>();
        for (int i = 0; i < 2; ++i) {
            auto cell = std::make_shared<Cell>(Rect(0, 100.0f * i, 320, 100));
            cell->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>());
            auto label = std::make_shared<ui::Label>(Rect(10, 10, 300, 20));
            label->setText("Страница " + std::to_string(index + 1) + ", статья " +
                           std::to_string(i + 1));
            cell->addSubview(label);
            page->addSubview(cell);
        }
        return page;
    }
};

TEST_F(ScreenReaderTest, APagedViewReadsItsPositionThenThePageInViewLineByLine) {
    auto screen = std::make_shared<ui::ViewController>();
    window_->setRootViewController(screen);
    auto pages = std::make_shared<LabelPages>();
    auto paging = std::make_shared<ui::PagingScrollView>(Rect(0, 0, 320, 460));
    paging->setDataSource(pages);
    screen->view()->addSubview(paging);
    paging->reloadData();
    paging->moveToPageAtIndex(1, false);
    advance(1);

    const auto read = readScreen(*window_, "phone");
    EXPECT_NE(read.text.find("── content\n   [1] pages, 2 of 3\n   [2] 1×1 · Страница 2, статья 1\n"
                             "   [3] 1×1 · Страница 2, статья 2\n"),
              std::string::npos)
        << read.text;
    EXPECT_EQ(read.text.find("Страница 1"), std::string::npos);
    ASSERT_NE(read.element(1), nullptr);
    EXPECT_EQ(read.element(1)->view.lock(), paging->scrollView());
}

TEST_F(ScreenReaderTest, APopoverIsReadOverTheScreenWithItsCheckedRow) {
    auto list = showList();
    auto content = std::make_shared<ListScreen>();
    content->source->checkedRow = 1;
    content->setContentSizeForViewInPopover({320, 200});
    auto popover = std::make_shared<ui::PopoverController>(content);
    popover->presentPopoverFromRect(Rect(10, 400, 100, 40), list->view(),
                                    ui::PopoverArrowDirection::Down, false);
    content->table->reloadData();
    advance(1);

    const auto read = readScreen(*window_, "phone");
    EXPECT_NE(read.text.find("── over it\n   popover: [1] table, rows 1–5 of 20\n     [2] Row 1\n"
                             "     [3] Row 2 · ✓\n"),
              std::string::npos)
        << read.text;
}

// Lays a tappable view over each link, as a comment does.
class TappableLinks : public ui::StyledTextViewDelegate {
  public:
    ui::ViewPtr viewForLink(ui::StyledTextView&, const std::string&, const std::string&,
                            const Rect&) override {
        auto view = std::make_shared<ui::View>();
        view->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>());
        return view;
    }
};

TEST_F(ScreenReaderTest, AStyledTextReadsByParagraphWithBoxesImagesAndLinks) {
    auto screen = std::make_shared<ui::ViewController>();
    window_->setRootViewController(screen);
    // A swipeable row (an element of its own) holding the text, as a forum comment is shown.
    auto row = std::make_shared<ui::View>(Rect(0, 0, 320, 300));
    row->addGestureRecognizer(std::make_shared<ui::SwipeGestureRecognizer>());
    auto text = std::make_shared<ui::StyledTextView>(row->bounds());
    auto links = std::make_shared<TappableLinks>();
    text->setDelegate(links);
    text->setStyledText(text::StyledText::fromHtml(
        "<div style=\"padding:0 10px\"><div><b>Автор</b> - сегодня</div>"
        "<div><div style=\"margin:0 20px\"><div>Цитата:</div>"
        "<div style=\"background-color:#eee\">Дорого</div></div>"
        "Первая<br/>вторая <img width=\"13\" height=\"13\" src=\"file:///none/icon_smile.gif\">"
        " и <a href=\"http://example.invalid/\">ссылка</a></div></div>"));
    row->addSubview(text);
    screen->view()->addSubview(row);
    advance(1);

    const auto read = readScreen(*window_, "phone");
    EXPECT_NE(read.text.find("── content\n"
                             "   [1] Автор - сегодня\n"
                             "         Цитата:\n"
                             "         │ Дорого\n"
                             "       Первая\n"
                             "       вторая [no image icon_smile 13x13] и [2] ссылка\n"),
              std::string::npos)
        << read.text;
    ASSERT_NE(read.element(2), nullptr);
    EXPECT_EQ(read.element(2)->view.lock(), text->linkViews().front());

    // On its own, each paragraph is a line; links under something else get no number.
    const auto swipe = row->gestureRecognizers().front();
    row->removeGestureRecognizer(swipe);
    auto cover = std::make_shared<ui::View>(Rect(0, 0, 320, 480));
    screen->view()->addSubview(cover);
    const auto alone = readScreen(*window_, "phone");
    EXPECT_NE(alone.text.find("── content\n   Автор - сегодня\n     Цитата:\n"), std::string::npos)
        << alone.text;
    EXPECT_NE(alone.text.find("и ссылка\n"), std::string::npos) << alone.text;
    EXPECT_TRUE(alone.elements.empty());
}

// A comment of 20,000 lines in a row of a scrolling list reads the lines that show, wherever the
// list stands, and nothing of the others; a link that a line break splits gets its number on
// the first of its lines that is read.
TEST_F(ScreenReaderTest, AStyledTextOfThousandsOfLinesReadsTheLinesInView) {
    auto screen = std::make_shared<ui::ViewController>();
    window_->setRootViewController(screen);
    std::string html = "<div>";
    for (int i = 0; i < 20000; ++i) html += "строка " + std::to_string(i) + "<br/>";
    html += "<a href=\"http://example.invalid/\">ссылка<br/>дальше</a></div>";
    auto text = std::make_shared<ui::StyledTextView>(Rect(0, 0, 320, 0));
    auto links = std::make_shared<TappableLinks>();
    text->setDelegate(links);
    text->setStyledText(text::StyledText::fromHtml(html));
    text->sizeToFit();
    auto row = std::make_shared<ui::View>(text->bounds());
    row->addGestureRecognizer(std::make_shared<ui::SwipeGestureRecognizer>());
    row->addSubview(text);
    auto list = std::make_shared<ui::ScrollView>(window_->bounds());
    list->setContentSize(row->bounds().size);
    list->addSubview(row);
    screen->view()->addSubview(list);
    advance(1);
    const auto& laidOut = text->layout().lines();
    ASSERT_EQ(laidOut.size(), 20002u);

    const float bottom = row->bounds().height() - list->bounds().height();
    for (const float offset : {0.0f, laidOut[12345].frame.minY() - 7, bottom}) {
        list->setContentOffset({0, offset});
        advance(1);
        // The lines that meet the list's part of the window, one per line of the text: the first
        // on the row's line.
        const Rect shown = visibleFrameInWindow(*list);
        const ui::Point origin = text->convertPointToView({0, 0}, nullptr);
        std::string expected;
        for (std::size_t i = 0; i < laidOut.size(); ++i) {
            const Rect onScreen = laidOut[i].frame.offsetBy(origin.x, origin.y);
            if (onScreen.maxY() <= shown.minY() || onScreen.minY() >= shown.maxY()) continue;
            std::string line =
                i < 20000 ? "строка " + std::to_string(i) : (i == 20000 ? "[3] ссылка" : "дальше");
            expected += (expected.empty() ? "   [2] " : "       ") + line + "\n";
        }
        const auto read = readScreen(*window_, "phone");
        const auto start = read.text.find("   [2] ");
        ASSERT_NE(start, std::string::npos) << read.text.substr(0, 600);
        EXPECT_EQ(read.text.substr(start), expected) << "offset " << offset;
        EXPECT_LT(read.text.size(), 2000u) << "offset " << offset;
    }
}

// A row of which only an edge shows reads the texts that meet that edge, or else what a touch
// does to it, never the kind of view it is.
class EdgeRows : public ui::TableViewDataSource {
  public:
    explicit EdgeRows(bool swipes) : swipes_(swipes) {}
    int numberOfRowsInSection(ui::TableView&, int) override { return 20; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& path) override {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Row");
        auto label = std::make_shared<ui::Label>(Rect(10, 10, 200, 24));
        label->setText("Строка " + std::to_string(path.row + 1));
        cell->contentView()->addSubview(label);
        if (swipes_) cell->addGestureRecognizer(std::make_shared<ui::SwipeGestureRecognizer>());
        return cell;
    }

  private:
    bool swipes_;
};

TEST_F(ScreenReaderTest, ARowOfWhichOnlyAnEdgeShowsReadsItsTextsOrItsGestures) {
    struct Case {
        bool selects, swipes;
        float offset;  // the first row (44 points, its label 10 to 34) shows from here down
        const char* reads;
    };
    for (const Case& c : {Case{true, false, 40, "(tap)"}, Case{false, true, 40, "(swipe)"},
                          Case{true, true, 40, "(tap, swipe)"}, Case{true, true, 30, "Строка 1"}}) {
        auto screen = std::make_shared<ui::ViewController>();
        window_->setRootViewController(screen);
        auto source = std::make_shared<EdgeRows>(c.swipes);
        auto table = std::make_shared<ui::TableView>(window_->bounds());
        table->setAllowsSelection(c.selects);
        table->setDataSource(source);
        screen->view()->addSubview(table);
        advance(1);
        table->setContentOffset({0, c.offset});
        advance(1);

        const auto read = readScreen(*window_, "phone");
        EXPECT_NE(read.text.find("table, rows 1–12 of 20, offset " +
                                 std::to_string(static_cast<int>(c.offset)) + "\n   [2] " +
                                 c.reads + "\n   [3] Строка 2\n"),
                  std::string::npos)
            << read.text;
        EXPECT_EQ(read.text.find("Cell"), std::string::npos) << read.text;
    }
}

// Every control says that it is disabled (it takes no touch, so it has no number), whether it
// reads its title, its state or the label that stands for its picture.
TEST_F(ScreenReaderTest, EveryDisabledControlSaysSo) {
    auto screen = std::make_shared<ui::ViewController>();
    window_->setRootViewController(screen);
    std::vector<std::shared_ptr<ui::Control>> controls;
    auto send = std::make_shared<ui::Button>();
    send->setTitle("Отправить", ui::ControlState::Normal);
    controls.push_back(send);
    for (const char* label : {"Увеличить шрифт", "Уменьшить шрифт"}) {
        auto button = std::make_shared<ui::Button>();
        button->setAccessibilityLabel(std::string(label));
        controls.push_back(button);
    }
    auto toggle = std::make_shared<ui::Switch>();
    toggle->setOn(true);
    controls.push_back(toggle);
    auto field = std::make_shared<ui::TextField>();
    field->setPlaceholder("Имя");
    controls.push_back(field);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        controls[i]->setFrame(Rect(10, 10 + 60.0f * static_cast<float>(i), 200, 40));
        controls[i]->setEnabled(i == 2);
        screen->view()->addSubview(controls[i]);
    }
    advance(1);

    const auto read = readScreen(*window_, "phone");
    EXPECT_NE(read.text.find("── content\n   Отправить (disabled)\n   Увеличить шрифт (disabled)\n"
                             "   [1] Уменьшить шрифт\n   switch on (disabled)\n"
                             "   text field (Имя) (disabled)\n"),
              std::string::npos)
        << read.text;
    EXPECT_EQ(read.elements.size(), 1u);
}

// What a site writes must not reach the terminal as control: a title with a window-title and a
// clear-screen sequence, a row with C1 controls and a right-to-left override, a comment with
// DEL, a bidi isolate and a C1 control (its C0 controls the styled text leaves out itself).
// Ordinary text (Cyrillic, quotes, dashes, emoji) stays byte for byte.
TEST_F(ScreenReaderTest, SiteTextThatCouldDriveTheTerminalReadsAsVisibleEscapes) {
    auto screen = std::make_shared<ui::ViewController>();
    screen->setTitle("\x1b]0;pwned\x07Новости\x1b[2J");
    window_->setRootViewController(ui::NavigationController::withRootViewController(screen));
    auto label = std::make_shared<ui::Label>(Rect(0, 0, 320, 20));
    label->setText(
        "\xc2\x9b"
        "31m\xc2\x85"
        "«Ёж» — \xe2\x80\xae"
        "gpj.exe\xe2\x80\xac 😀");
    screen->view()->addSubview(label);
    auto comment = std::make_shared<ui::StyledTextView>(Rect(0, 40, 320, 100));
    comment->setStyledText(
        text::StyledText::fromHtml("<div>Сигнал&#7; и &#x1b;[H\x7f курсор&#x2066;&#x9b;</div>"));
    screen->view()->addSubview(comment);
    advance(1);

    const auto read = readScreen(*window_, "phone");
    EXPECT_EQ(read.text.substr(0, read.text.find('\n')),
              R"(phone · portrait · \x1b]0;pwned\x07Новости\x1b[2J)");
    EXPECT_NE(read.text.find(R"(   \u009b31m\u0085«Ёж» — \u202egpj.exe\u202c 😀)"
                             "\n"),
              std::string::npos)
        << read.text;
    EXPECT_NE(read.text.find(R"(Сигнал и [H\x7f курсор\u2066\u009b)"), std::string::npos)
        << read.text;
    for (unsigned char c : read.text) {
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7f)) << int(c);
    }
}

// A comment whose paragraph runs for a megabyte reads as one line of its first 64 KB (cut
// before a character, never inside one) and a mark that it goes on; the next line (after a
// line break) lies far below the screen and is not read.
TEST_F(ScreenReaderTest, AMegabyteParagraphReadsAsItsFirstSixtyFourKilobytes) {
    std::string words;
    while (words.size() < (1u << 20)) words += "жжжжжжж ";  // 15 bytes: byte 65536 is inside a ж
    auto screen = std::make_shared<ui::ViewController>();
    window_->setRootViewController(ui::NavigationController::withRootViewController(screen));
    auto comment = std::make_shared<ui::StyledTextView>(Rect(0, 0, 320, 400));
    comment->setStyledText(text::StyledText::fromHtml("<div>" + words + "<br/>конец</div>"));
    screen->view()->addSubview(comment);
    advance(1);

    const std::string text = readScreen(*window_, "phone").text;
    EXPECT_NE(text.find("\n   " + words.substr(0, 65535) + "…\n"), std::string::npos)
        << text.substr(0, 400);
    EXPECT_EQ(text.find("конец"), std::string::npos);
    EXPECT_LT(text.size(), 70'000u);
}

TEST(VisibleTextTest, EscapesOnlyWhatSteersTheTerminal) {
    const std::pair<std::string, std::string> cases[] = {
        {"Главное · «Ёж» — 😀 👨‍👩‍👧 a\\b",
         "Главное · «Ёж» — 😀 👨‍👩‍👧 a\\b"},  // joiner kept
        {"tab\there\r\nnext", R"(tab\x09here\x0d\x0anext)"},
        {std::string("nul\0end", 7), R"(nul\x00end)"},
        {"\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x81\xa9\xd8\x9c",
         R"(\u200e\u200f\u202a\u2069\u061c)"},
        {"cut \xd0", R"(cut \xd0)"},            // a sequence cut off
        {"\xc0\xaf over", R"(\xc0\xaf over)"},  // an overlong form
        {"\xed\xa0\x80!", R"(\xed\xa0\x80!)"},  // a surrogate
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(visibleText(text), expected) << text;
}

TEST(OrientationNameTest, NamesTheStatusBarNumbers) {
    EXPECT_EQ(orientationName(1), "portrait");
    EXPECT_EQ(orientationName(2), "upside-down");
    EXPECT_EQ(orientationName(3), "landscape-right");
    EXPECT_EQ(orientationName(4), "landscape-left");
    EXPECT_EQ(orientationName(9), "portrait");
}

}  // namespace
}  // namespace platform::simulator
