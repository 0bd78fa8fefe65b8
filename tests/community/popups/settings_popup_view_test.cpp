/*
 * Checks the settings popup's mail-draft URL, which has an empty mailto address, a percent-escaped
 * body and the recipient left unescaped in a to= parameter. Also checks that back() fades the
 * popup out and removes it even when called during a fade-in.
 */
#include "community/popups/settings_popup_view.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

using platform::graphics::Rect;

class SettingsPopupViewTest : public testing::MainThreadFixture {};

TEST_F(SettingsPopupViewTest, AMailDraftEscapesItsBodyAndKeepsTheRecipient) {
    EXPECT_EQ(SettingsPopupView::mailDraftUrl("adv@kalvani.example"),
              "mailto:?body=%0A%0A%D0%9E%D1%82%D0%BF%D1%80%D0%B0%D0%B2%D0%BB%D0%B5%D0%BD%D0%BE"
              "%20%D0%B8%D0%B7%20%D0%BF%D1%80%D0%B8%D0%BB%D0%BE%D0%B6%D0%B5%D0%BD%D0%B8%D1%8F"
              "%20Kalvani&to=adv@kalvani.example");
}

TEST_F(SettingsPopupViewTest, BackFadesOutAndRemovesEvenDuringTheFadeIn) {
    auto screen = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 460));
    auto popup = std::make_shared<SettingsPopupView>();
    popup->setAlpha(0);
    screen->addSubview(popup);
    // Starts a 0.3 s fade-in and interrupts it after 0.1 s.
    platform::ui::View::animate(0.3, [&] { popup->setAlpha(1); });
    advance(0.1);
    popup->back();
    // back() sets alpha to 0 at once; removal waits for kFadeOutDuration.
    EXPECT_EQ(popup->alpha(), 0);
    EXPECT_TRUE(popup->superview());
    advance(SettingsPopupView::kFadeOutDuration);
    EXPECT_FALSE(popup->superview());
}

}  // namespace
}  // namespace kalvani
