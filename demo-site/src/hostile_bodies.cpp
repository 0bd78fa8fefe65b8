#include "hostile_bodies.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>

namespace demo {

namespace {

// Spaces compressed in one piece of the inflating answer.
constexpr std::uint64_t kSpacesPerPiece = 1 << 20;
constexpr int kHugeImageSide = 10000;
constexpr unsigned char kGrey = 0x80;

// Raw deflate blocks of `input`. With Z_FULL_FLUSH the blocks end byte-aligned, are not final
// and refer to nothing before them, so pieces made this way can be laid one after the other
// (and repeated) to form one stream; the last piece is made with Z_FINISH.
std::string rawDeflate(const std::string& input, int flush) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("demo site: zlib cannot deflate");
    std::string out(deflateBound(&stream, static_cast<uLong>(input.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, flush);
    deflateEnd(&stream);
    if (result != (flush == Z_FINISH ? Z_STREAM_END : Z_OK) || stream.avail_in != 0)
        throw std::runtime_error("demo site: zlib cannot deflate");
    out.resize(out.size() - stream.avail_out);
    return out;
}

void appendLittleEndian32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendBigEndian32(std::string& out, std::uint32_t value) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string makeInflatingGzip(const std::string& head, const std::string& tail,
                              std::uint64_t size) {
    // Header: magic, deflate, no flags, no time, no extra flags, Unix.
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    uLong crc = crc32(0L, Z_NULL, 0);
    auto add = [&](const std::string& plain, const std::string& packed, std::uint64_t times) {
        const uLong pieceCrc = crc32(0L, reinterpret_cast<const Bytef*>(plain.data()),
                                     static_cast<uInt>(plain.size()));
        for (std::uint64_t i = 0; i < times; ++i) {
            out += packed;
            crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(plain.size()));
        }
    };
    add(head, rawDeflate(head, Z_FULL_FLUSH), 1);
    const std::string spaces(kSpacesPerPiece, ' ');
    add(spaces, rawDeflate(spaces, Z_FULL_FLUSH), size / kSpacesPerPiece);
    const std::string rest(size % kSpacesPerPiece, ' ');
    add(rest, rawDeflate(rest, Z_FULL_FLUSH), 1);
    add(tail, rawDeflate(tail, Z_FINISH), 1);
    const std::uint64_t total = head.size() + size + tail.size();
    appendLittleEndian32(out, static_cast<std::uint32_t>(crc));
    appendLittleEndian32(out, static_cast<std::uint32_t>(total & 0xFFFFFFFFu));
    return out;
}

void appendPngChunk(std::string& png, const char* type, const std::string& data) {
    appendBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    appendBigEndian32(
        png, static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(typed.data()),
                                              static_cast<uInt>(typed.size()))));
}

std::string makeHugePng() {
    // Every row is the filter byte 0 followed by one grey byte per pixel.
    std::string row(static_cast<size_t>(kHugeImageSide) + 1, static_cast<char>(kGrey));
    row[0] = '\0';
    const std::string packedRow = rawDeflate(row, Z_FULL_FLUSH);
    const uLong rowAdler =
        adler32(1L, reinterpret_cast<const Bytef*>(row.data()), static_cast<uInt>(row.size()));
    std::string zlibStream("\x78\xDA", 2);
    uLong adler = adler32(0L, Z_NULL, 0);
    for (int y = 0; y < kHugeImageSide; ++y) {
        zlibStream += packedRow;
        adler = adler32_combine(adler, rowAdler, static_cast<z_off_t>(row.size()));
    }
    zlibStream += rawDeflate(std::string(), Z_FINISH);
    appendBigEndian32(zlibStream, static_cast<std::uint32_t>(adler));

    std::string header;
    appendBigEndian32(header, kHugeImageSide);
    appendBigEndian32(header, kHugeImageSide);
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, deflate, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendPngChunk(png, "IHDR", header);
    appendPngChunk(png, "IDAT", zlibStream);
    appendPngChunk(png, "IEND", std::string());
    return png;
}

}  // namespace

std::shared_ptr<const std::string> inflatingGzip(const std::string& head, const std::string& tail,
                                                 std::uint64_t size) {
    static std::mutex mutex;
    static std::map<std::tuple<std::string, std::string, std::uint64_t>,
                    std::shared_ptr<const std::string>>
        made;
    std::lock_guard lock(mutex);
    auto& entry = made[{head, tail, size}];
    if (!entry) entry = std::make_shared<const std::string>(makeInflatingGzip(head, tail, size));
    return entry;
}

RepeatedBody::RepeatedBody(std::string head, std::string record, std::string tail,
                           std::uint64_t size)
    : head_(std::move(head)), record_("," + std::move(record)), tail_(std::move(tail)) {
    const std::uint64_t fixed = head_.size() + tail_.size();
    size_ = std::max(size, fixed);
    const std::uint64_t room = size_ - fixed;
    // The copies take copies * record_.size() - 1 bytes (the first has no separator).
    copies_ = (room + 1) / record_.size();
    padding_ = room - (copies_ == 0 ? 0 : copies_ * record_.size() - 1);
}

char RepeatedBody::byteAt(std::uint64_t offset) const {
    if (offset < head_.size()) return head_[offset];
    offset -= head_.size();
    if (offset < padding_) return ' ';
    offset -= padding_;
    const std::uint64_t copiesLength = copies_ == 0 ? 0 : copies_ * record_.size() - 1;
    if (offset < copiesLength) return record_[(offset + 1) % record_.size()];
    offset -= copiesLength;
    return offset < tail_.size() ? tail_[offset] : ' ';
}

std::string RepeatedBody::bytesAt(std::uint64_t offset, std::size_t length) const {
    std::string out;
    if (offset >= size_) return out;
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
    out.resize(length);
    for (std::size_t i = 0; i < length; ++i) out[i] = byteAt(offset + i);
    return out;
}

const std::string& hugePng() {
    static const std::string png = makeHugePng();
    return png;
}

std::string deeplyNested(const std::string& html, int depth) {
    std::string out;
    out.reserve(html.size() + static_cast<size_t>(depth) * 11 + 64);
    for (int i = 0; i < depth; ++i) out += "<div>";
    out += html;
    for (int i = 0; i < depth; ++i) out += "</div>";
    out += "<p>Конец глубокого текста.</p>";
    return out;
}

std::string withManyImages(const std::string& html, std::uint64_t count) {
    std::string out = html;
    out.reserve(html.size() + static_cast<size_t>(count) * 48);
    for (std::uint64_t i = 1; i <= count; ++i)
        out += "<img src=\"/forum/images/many/" + std::to_string(i) + ".png\">";
    return out;
}

}  // namespace demo
