/*
 * Keeps the installed text painter in one atomic pointer, published with release and read with
 * acquire across threads.
 */
#include "platform/graphics/text_painter.h"

#include <atomic>

namespace platform::graphics {

namespace {
std::atomic<TextPainter*> installed{nullptr};
}  // namespace

void setTextPainter(TextPainter* painter) {
    installed.store(painter, std::memory_order_release);
}

TextPainter* textPainter() {
    return installed.load(std::memory_order_acquire);
}

}  // namespace platform::graphics
