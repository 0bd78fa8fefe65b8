/*
 * Builds the tablet's interface files in code and registers each under the name its owner loads.
 * Each builder makes a top-level view through the InterfaceLoadContext and fills it with subviews.
 * When the context's owner has the expected controller type, the builder also sets outlets and,
 * for the table and the pager, the delegates. The main screen stacks a 44-point top bar, a
 * container for the magazine and a 44-point bottom panel whose buttons reach MainViewController
 * through weak references. Frames are laid out for a 768 by 1004 portrait screen, and autoresizing
 * masks carry them to other bounds.
 */
#include "reader/tablet/tablet_interface.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "reader/slider/loading_page_view.h"
#include "reader/tablet/bottom_panel_view.h"
#include "reader/tablet/custom_paging_scroll_view.h"
#include "reader/tablet/ipad_slider_view_controller.h"
#include "reader/tablet/main_view_controller.h"
#include "reader/tablet/news_page_view.h"
#include "reader/tablet/sections_view_controller.h"
#include "widgets/button_with_background.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::ui::Autoresizing;
using platform::ui::Button;
using platform::ui::ControlEvent;
using platform::ui::ControlState;
using platform::ui::InterfaceLoadContext;
using platform::ui::InterfaceObject;

// The magazine's paper.
const Color kPaper = Color::white();
// The size the pager's view is made with; the shell gives it the container's bounds.
const Rect kPagerFrame(0, 0, 768, 916);
// Side of the large spinner on the loading page; loadingPage centres it in kPagerFrame at ((768 −
// 37) / 2, (916 − 37) / 2) = (365.5, 439.5).
constexpr float kSpinnerSize = 37;

// The main screen in portrait (below the status bar): the top bar, the magazine, the panel.
constexpr float kScreenWidth = 768;
// The magazine container gets what the two bars leave, 1004 − 2 × 44 = 916, the same height as
// kPagerFrame.
constexpr float kScreenHeight = 1004;
constexpr float kTabletBarHeight = 44;
// The buttons of the bottom panel.
constexpr float kButtonTop = 7;
constexpr float kButtonHeight = 30;
constexpr float kSectionsButtonWidth = 120;
constexpr float kIconButtonWidth = 44;
// Settings sits this margin from the right edge at x = 768 − 10 − 44 = 714, and refresh sits
// kButtonGap to its left at 714 − 8 − 44 = 662.
constexpr float kPanelMargin = 10;
constexpr float kButtonGap = 8;
constexpr float kButtonFontSize = 14;
// The masthead of the top bar, and the loading label.
constexpr const char* kMastheadFont = "Georgia-Bold";
constexpr float kMastheadSize = 24;
constexpr float kLoadingFontSize = 14;
// The spinner and the loading label together span this width, centred on the panel: from 384 − 110
// = 274 to 494.
constexpr float kLoadingWidth = 220;
constexpr float kSmallSpinnerSize = 20;
// The section list.
constexpr float kSectionsWidth = 320;
// The section list's root is made this size, and its table fills it through root->bounds().
constexpr float kSectionsHeight = 374;

const Color kBarText = Color::fromBytes(60, 60, 64);
const Color kBarTextShadow = Color::white();

// A bar's background: its image stretched over the whole width.
std::shared_ptr<platform::ui::ImageView> barBackground(InterfaceLoadContext& context,
                                                       const char* image) {
    auto background = context.make<platform::ui::ImageView>(
        utils::stretchableImageByWidth(Bitmap::imageNamed(image)));
    // The background is made at the portrait width, and FlexibleWidth lets it follow the bar when
    // the bar widens.
    background->setFrame(Rect(0, 0, kScreenWidth, kTabletBarHeight));
    background->setAutoresizingMask(Autoresizing::FlexibleWidth);
    return background;
}

// A button of the bottom panel, with the panel's button background.
std::shared_ptr<Button> panelButton(InterfaceLoadContext& context, const Rect& frame,
                                    const char* icon) {
    // Normal and pressed backgrounds are set separately, and the icon's own highlight adjustment
    // is turned off, so a press changes only the background.
    auto button = context.make<ButtonWithBackground>(frame);
    button->setBackgroundImage(Bitmap::imageNamed("ipad_button"), ControlState::Normal);
    button->setBackgroundImage(Bitmap::imageNamed("ipad_button_pressed"),
                               ControlState::Highlighted);
    button->setImage(Bitmap::imageNamed(icon), ControlState::Normal);
    button->setAdjustsImageWhenHighlighted(false);
    return button;
}

// Connects a button to an action of the screen that owns the file.
void connect(Button& button, const std::weak_ptr<MainViewController>& owner,
             void (MainViewController::*action)(platform::ui::View& sender)) {
    // The owner is held weakly and locked on each tap, so the buttons never keep the screen alive,
    // and a tap after the screen is gone does nothing.
    button.addAction(
        [owner, action](platform::ui::Control& sender) {
            if (auto screen = owner.lock()) ((*screen).*action)(sender);
        },
        ControlEvent::TouchUpInside);
}

// The masthead covers the whole bar and centres its text, so it stays centred as FlexibleWidth
// stretches it; FlexibleBottomMargin keeps the bar on the top edge.
std::shared_ptr<platform::ui::View> topBar(InterfaceLoadContext& context) {
    auto bar = context.make<platform::ui::View>(Rect(0, 0, kScreenWidth, kTabletBarHeight));
    bar->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleBottomMargin);
    bar->addSubview(barBackground(context, "ipad_topbar"));
    auto masthead = context.make<platform::ui::Label>(Rect(0, 0, kScreenWidth, kTabletBarHeight));
    masthead->setText("Kalvani");
    masthead->setFont(Font::fontWithName(kMastheadFont, kMastheadSize));
    masthead->setTextColor(kBarText);
    masthead->setShadowColor(kBarTextShadow);
    masthead->setShadowOffset({0, 1});
    masthead->setTextAlignment(platform::ui::TextAlignment::Center);
    // Having no background colour lets the bar image behind the label show through.
    masthead->setBackgroundColor(std::nullopt);
    masthead->setAutoresizingMask(Autoresizing::FlexibleWidth);
    bar->addSubview(masthead);
    return bar;
}

std::shared_ptr<BottomPanelView> bottomPanel(InterfaceLoadContext& context,
                                             const std::weak_ptr<MainViewController>& owner) {
    // The panel is placed at y = 1004 − 44 = 960, the bottom of the portrait screen;
    // FlexibleTopMargin keeps it on the bottom edge as the root's height changes.
    auto panel = context.make<BottomPanelView>(
        Rect(0, kScreenHeight - kTabletBarHeight, kScreenWidth, kTabletBarHeight));
    panel->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    panel->addSubview(barBackground(context, "ipad_bottom_panel"));

    auto sections =
        panelButton(context, Rect(kPanelMargin, kButtonTop, kSectionsButtonWidth, kButtonHeight),
                    "ipad_sections");
    sections->setTitle(std::string("Разделы"), ControlState::Normal);
    sections->setTitleColor(kBarText, ControlState::Normal);
    sections->setFont(Font::boldSystemFont(kButtonFontSize));
    sections->setTitleEdgeInsets({0, 6, 0, 0});
    // FlexibleRightMargin keeps the sections button pinned at the left edge.
    sections->setAutoresizingMask(Autoresizing::FlexibleRightMargin);
    connect(*sections, owner, &MainViewController::sections);
    panel->addSubview(sections);

    const float centre = kScreenWidth / 2;
    auto spinner = context.make<platform::ui::ActivityIndicatorView>(
        platform::ui::ActivityIndicatorViewStyle::Gray);
    // With the panel's centre at 384, the spinner sits at x = 274, y = (44 − 20) / 2 = 12, the
    // left end of the loading span; flexible side margins keep the group centred.
    spinner->setFrame(Rect(centre - kLoadingWidth / 2, (kTabletBarHeight - kSmallSpinnerSize) / 2,
                           kSmallSpinnerSize, kSmallSpinnerSize));
    spinner->setAutoresizingMask(Autoresizing::FlexibleLeftMargin |
                                 Autoresizing::FlexibleRightMargin);
    panel->addSubview(spinner);
    // The label starts after the spinner and the gap, at x = 274 + 20 + 8 = 302 with width 220 −
    // 28 = 192, so label and spinner together end at 494.
    auto loading = context.make<platform::ui::Label>(
        Rect(centre - kLoadingWidth / 2 + kSmallSpinnerSize + kButtonGap, 0,
             kLoadingWidth - kSmallSpinnerSize - kButtonGap, kTabletBarHeight));
    loading->setText("Загрузка новостей…");
    loading->setFont(Font::systemFont(kLoadingFontSize));
    loading->setTextColor(kBarText);
    loading->setBackgroundColor(std::nullopt);
    // The label starts fully transparent and is handed to the panel below through setLoadingLabel.
    loading->setAlpha(0);
    loading->setAutoresizingMask(Autoresizing::FlexibleLeftMargin |
                                 Autoresizing::FlexibleRightMargin);
    panel->addSubview(loading);

    const float settingsX = kScreenWidth - kPanelMargin - kIconButtonWidth;
    auto settings = panelButton(
        context, Rect(settingsX, kButtonTop, kIconButtonWidth, kButtonHeight), "ipad_settings");
    settings->setAccessibilityLabel(std::string("Настройки"));
    settings->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    connect(*settings, owner, &MainViewController::settings);
    panel->addSubview(settings);

    // Refresh is wired with its own lambda instead of connect because the call passes no sender;
    // it still locks the weak owner on each tap.
    auto refresh = panelButton(context,
                               Rect(settingsX - kButtonGap - kIconButtonWidth, kButtonTop,
                                    kIconButtonWidth, kButtonHeight),
                               "ipad_refresh");
    refresh->setAccessibilityLabel(std::string("Обновить"));
    refresh->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    refresh->addAction(
        [owner](platform::ui::Control&) {
            if (auto screen = owner.lock()) screen->refresh();
        },
        ControlEvent::TouchUpInside);
    panel->addSubview(refresh);

    // Only the label, the spinner and the settings button are handed to the panel; the sections
    // and refresh buttons are not.
    panel->setLoadingLabel(loading);
    panel->setActivityIndicatorView(spinner);
    panel->setSettingsButton(settings);
    return panel;
}

// Every view is built even when the owner is not a MainViewController. A null owner leaves the
// buttons' weak references empty, so their taps do nothing.
void mainScreen(InterfaceLoadContext& context) {
    auto owner = context.owner().as<MainViewController>();
    auto root = context.makeTopLevel<platform::ui::View>(Rect(0, 0, kScreenWidth, kScreenHeight));
    root->setBackgroundColor(kPaper);
    root->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);

    // The container fills the space between the bars, from y 44 to 960 and 916 high; flexible
    // width and height let it absorb any change in the root's size.
    auto container = context.make<platform::ui::View>(
        Rect(0, kTabletBarHeight, kScreenWidth, kScreenHeight - 2 * kTabletBarHeight));
    container->setBackgroundColor(kPaper);
    container->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    root->addSubview(container);
    auto bar = topBar(context);
    root->addSubview(bar);
    auto panel = bottomPanel(context, owner);
    root->addSubview(panel);

    // Without an owner the views are built, but no outlet is set.
    if (!owner) return;
    context.setOutlet("view", InterfaceObject(root));
    context.setOutlet("topBarView", InterfaceObject(bar));
    context.setOutlet("containerView", InterfaceObject(container));
    context.setOutlet("bottomPanel", InterfaceObject(panel));
}

// The table is made from root->bounds(), 320 by 374, and fills the root. It is given the
// controller as delegate only when the owner is a SectionsViewController.
void sectionList(InterfaceLoadContext& context) {
    auto owner = context.owner().as<SectionsViewController>();
    auto root =
        context.makeTopLevel<platform::ui::View>(Rect(0, 0, kSectionsWidth, kSectionsHeight));
    root->setBackgroundColor(Color::white());
    auto table = context.make<platform::ui::TableView>(root->bounds());
    table->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    root->addSubview(table);
    if (!owner) return;
    table->setDelegate(owner);
    context.setOutlet("view", InterfaceObject(root));
    context.setOutlet("tableView", InterfaceObject(table));
}

// The scroll view is both the file's root and its "view" outlet, and the owner becomes its data
// source and delegate. It is built at kPagerFrame, 768 by 916, the size of the main screen's
// container.
void pager(InterfaceLoadContext& context) {
    auto owner = context.owner().as<IpadSliderViewController>();
    auto paging = context.makeTopLevel<CustomPagingScrollView>(kPagerFrame);
    paging->setBackgroundColor(kPaper);
    paging->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    if (owner) {
        paging->setDataSource(owner);
        paging->setDelegate(owner);
        context.setOutlet("view", InterfaceObject(paging));
    }
}

// A news page sets no outlets and no delegate here; it is only made at the pager's size with the
// paper colour.
void page(InterfaceLoadContext& context) {
    auto page = context.makeTopLevel<NewsPageView>(kPagerFrame);
    page->setBackgroundColor(kPaper);
}

void loadingPage(InterfaceLoadContext& context) {
    auto page = context.makeTopLevel<LoadingPageView>();
    page->setFrame(kPagerFrame);
    page->setBackgroundColor(kPaper);
    auto spinner = context.make<platform::ui::ActivityIndicatorView>(
        platform::ui::ActivityIndicatorViewStyle::Gray);
    spinner->setActivityIndicatorViewStyle(platform::ui::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setColor(Color::gray());
    spinner->setFrame(Rect((kPagerFrame.width() - kSpinnerSize) / 2,
                           (kPagerFrame.height() - kSpinnerSize) / 2, kSpinnerSize, kSpinnerSize));
    // Flexible margins on all four sides keep the spinner centred as the page is resized.
    spinner->setAutoresizingMask(
        Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin |
        Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleBottomMargin);
    // The spinner is animating from the moment the file is built.
    spinner->startAnimating();
    page->addSubview(spinner);
    // The page keeps the spinner through setActivityIndicator.
    page->setActivityIndicator(spinner);
}

}  // namespace

// Registers five builders, mapping each name to one function above.
void registerTabletInterfaceFiles() {
    auto& registry = platform::ui::InterfaceFileRegistry::shared();
    registry.registerFile("MainViewController", mainScreen);
    registry.registerFile("SectionsViewController", sectionList);
    registry.registerFile("IpadSliderViewController", pager);
    registry.registerFile("NewsPageView", page);
    registry.registerFile("LoadingPageView", loadingPage);
}

}  // namespace kalvani
