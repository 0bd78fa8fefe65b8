/*
 * Builds the article page's views in code and registers each builder with the shared
 * interface-file registry under its file name, so loading that file by name runs the builder. The
 * page builder makes a top-level ArticleView drawn as a 320×416 page. Inside it go a web view, a
 * 44-point bottom bar and a centered spinner, and the view is handed a reference to each. When the
 * load's owner is an ArticleViewController, the builder then wires that owner in as delegate and
 * as the target of the bar's buttons. The comment button and the two marker strips are separate
 * top-level objects built the same way.
 */
#include "reader/article/article_interface.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/label.h"
#include "reader/article/article_view.h"
#include "reader/article/article_view_controller.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Autoresizing;
using platform::ui::Button;
using platform::ui::ControlEvent;
using platform::ui::ControlState;
using platform::ui::ImageView;
using platform::ui::InterfaceLoadContext;
using platform::ui::InterfaceObject;

// The page as the file draws it (a phone's content area); the slider gives it its bounds.
constexpr float kPageWidth = 320;
constexpr float kPageHeight = 416;
// The bar's height. The web view gets the rest of the page, 416 − 44 = 372 points, and the bar
// starts at y 372.
constexpr float kBarHeight = 44;
constexpr float kPanelWhite = 0.88f;
// Square bar buttons, centered vertically in the bar: (44 − 36) / 2 puts each 4 points below the
// bar's top.
constexpr float kButtonSide = 36;
constexpr float kButtonMargin = 10;
constexpr float kMarkerHeight = 30;
constexpr float kMarkerFontSize = 12;
constexpr float kCommentButtonWidth = 40;
constexpr float kCommentButtonHeight = 30;

// Makes one bar button at x with a normal-state image, an accessibility label and the given
// autoresizing mask. It is not added to any view here.
std::shared_ptr<Button> barButton(InterfaceLoadContext& context, const std::string& image,
                                  const std::string& label, float x, unsigned autoresizing) {
    auto button =
        context.make<Button>(Rect(x, (kBarHeight - kButtonSide) / 2, kButtonSide, kButtonSide));
    button->setImage(Bitmap::imageNamed(image), ControlState::Normal);
    button->setAccessibilityLabel(label);
    button->setAutoresizingMask(autoresizing);
    return button;
}

// Builds the bar at the page's bottom: a stretchable background picture under four buttons. The
// two favorite buttons share the left slot, the font button is centered and the share button sits
// at the right edge.
std::shared_ptr<BottomPanel> makeBottomPanel(InterfaceLoadContext& context) {
    auto panel = context.make<BottomPanel>();
    panel->setFrame(Rect(0, kPageHeight - kBarHeight, kPageWidth, kBarHeight));
    panel->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    // Opaque like its picture: the comments area waiting under it never shows through.
    panel->setBackgroundColor(platform::graphics::Color::fromWhite(kPanelWhite, 1));
    auto background = context.make<ImageView>(Bitmap::imageNamed("article_panel"));
    background->setFrame(Rect(0, 0, kPageWidth, kBarHeight));
    background->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    panel->addSubview(background);

    // Each button keeps its vertical place as the bar changes height. Horizontally, the centered
    // one floats on both sides, the left ones keep their left margin and the right one its right
    // margin.
    const unsigned middle = Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin |
                            Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleBottomMargin;
    const unsigned left = Autoresizing::FlexibleRightMargin | Autoresizing::FlexibleTopMargin |
                          Autoresizing::FlexibleBottomMargin;
    const unsigned right = Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleTopMargin |
                           Autoresizing::FlexibleBottomMargin;
    // Both favorite buttons take the same place, x 10.
    panel->setFavoriteButton(
        barButton(context, "article_favorite", "В избранное", kButtonMargin, left));
    panel->setFavoriteFullButton(
        barButton(context, "article_favorite_full", "Убрать из избранного", kButtonMargin, left));
    // (320 − 36) / 2 = 142 centers the font button. The share button goes to 320 − 10 − 36 = 274.
    panel->setFontButton(barButton(context, "article_font", "Размер шрифта",
                                   (kPageWidth - kButtonSide) / 2, middle));
    panel->setShareButton(barButton(context, "article_share", "Поделиться",
                                    kPageWidth - kButtonMargin - kButtonSide, right));
    // The buttons are read back from the panel after the setters, so the views added are the ones
    // the panel holds.
    for (const auto& button : {panel->favoriteButton(), panel->favoriteFullButton(),
                               panel->fontButton(), panel->shareButton()})
        panel->addSubview(button);
    return panel;
}

// Connects the page to its views: the delegates and the bar's actions.
void connectPage(InterfaceLoadContext& context, const std::shared_ptr<ArticleView>& view,
                 const std::shared_ptr<ArticleWebView>& web,
                 const std::shared_ptr<BottomPanel>& panel) {
    auto page = context.owner().as<ArticleViewController>();
    // With no ArticleViewController owner, nothing is connected, not even the "view" outlet. The
    // views are still built.
    if (!page) return;
    context.setOutlet("view", InterfaceObject(view));
    // One page object serves as the web view's delegate, the article web view's delegate and the
    // article view's delegate, cast to each interface.
    web->setDelegate(std::static_pointer_cast<platform::ui::WebViewDelegate>(page));
    web->setArticleDelegate(std::static_pointer_cast<ArticleWebViewDelegate>(page));
    view->setDelegate(std::static_pointer_cast<ArticleViewDelegate>(page));
    using Page = ArticleViewController;
    panel->favoriteButton()->addTarget(page, &Page::addToFavorite, ControlEvent::TouchUpInside);
    panel->favoriteFullButton()->addTarget(page, &Page::removeFromFavorite,
                                           ControlEvent::TouchUpInside);
    // The cast selects the no-argument changeFont, so addTarget names exactly one member.
    panel->fontButton()->addTarget(page, static_cast<void (Page::*)()>(&Page::changeFont),
                                   ControlEvent::TouchUpInside);
    panel->shareButton()->addTarget(page, &Page::share, ControlEvent::TouchUpInside);
}

// Builds the interface registered as ArticleViewController::kInterfaceFile.
void buildArticlePage(InterfaceLoadContext& context) {
    auto view = context.makeTopLevel<ArticleView>();
    view->setFrame(Rect(0, 0, kPageWidth, kPageHeight));
    view->setBackgroundColor(Color::white());
    view->setClipsToBounds(true);
    view->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);

    // The web view stretches only in width. ArticleView::layoutSubviews sets its height from the
    // bar's top.
    auto web = context.make<ArticleWebView>(Rect(0, 0, kPageWidth, kPageHeight - kBarHeight));
    web->setBackgroundColor(Color::white());
    web->setAutoresizingMask(Autoresizing::FlexibleWidth);
    auto panel = makeBottomPanel(context);
    auto spinner = context.make<platform::ui::ActivityIndicatorView>(
        platform::ui::ActivityIndicatorViewStyle::Gray);
    // The spinner is centered over the web view's area at (160, 186), and its flexible margins
    // keep it centered.
    spinner->setCenter({kPageWidth / 2, (kPageHeight - kBarHeight) / 2});
    spinner->setAutoresizingMask(
        Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin |
        Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleBottomMargin);
    spinner->startAnimating();

    // Added in this order, so the spinner draws over the bar and the bar over the web view.
    view->addSubview(web);
    view->addSubview(panel);
    view->addSubview(spinner);
    // The view keeps its own references to the three parts, and its loading and layout go through
    // them.
    view->setWebView(web);
    view->setBottomPanel(panel);
    view->setActivityIndicator(spinner);
    connectPage(context, view, web, panel);
}

// A 40×30 button with normal and pressed backgrounds. Its tap calls comment on the owner page;
// without such an owner it is built unconnected.
void buildCommentButton(InterfaceLoadContext& context) {
    auto button =
        context.makeTopLevel<Button>(Rect(0, 0, kCommentButtonWidth, kCommentButtonHeight));
    button->setBackgroundImage(Bitmap::imageNamed("comment_button"), ControlState::Normal);
    button->setBackgroundImage(Bitmap::imageNamed("comment_button_pressed"),
                               ControlState::Highlighted);
    button->setAccessibilityLabel(std::string("Написать комментарий"));
    if (auto page = context.owner().as<ArticleViewController>())
        button->addTarget(page, &ArticleViewController::comment, ControlEvent::TouchUpInside);
}

// A full-width 30-point strip: a background picture with a small gray label on it. The label
// starts at x 36 and is 276 wide (320 − 44), leaving 8 points at the right. The text is the
// caller's.
void buildMarker(InterfaceLoadContext& context, const char* image, const char* text) {
    auto marker = context.makeTopLevel<platform::ui::View>();
    marker->setFrame(Rect(0, 0, kPageWidth, kMarkerHeight));
    marker->setAutoresizingMask(Autoresizing::FlexibleWidth);
    auto background = context.make<ImageView>(Bitmap::imageNamed(image));
    background->setFrame(Rect(0, 0, kPageWidth, kMarkerHeight));
    background->setAutoresizingMask(Autoresizing::FlexibleWidth);
    marker->addSubview(background);
    auto label = context.make<platform::ui::Label>(Rect(36, 0, kPageWidth - 44, kMarkerHeight));
    label->setText(text);
    label->setFont(platform::graphics::Font::systemFont(kMarkerFontSize));
    label->setTextColor(Color::fromBytes(96, 96, 100));
    label->setBackgroundColor(std::nullopt);
    label->setAutoresizingMask(Autoresizing::FlexibleWidth);
    marker->addSubview(label);
}

}  // namespace

// The four files can be loaded by name once this has run. Both marker files use buildMarker, each
// with its own picture and hint: the article marker says to pull down to return to the article,
// the comments marker to pull up to open the comments.
void registerArticleInterfaceFiles() {
    auto& registry = platform::ui::InterfaceFileRegistry::shared();
    registry.registerFile(ArticleViewController::kInterfaceFile, buildArticlePage);
    registry.registerFile(ArticleViewController::kCommentButtonFile, buildCommentButton);
    registry.registerFile("ArticleMarkerView", [](InterfaceLoadContext& context) {
        buildMarker(context, "article_marker", "Потяните вниз, чтобы вернуться к статье");
    });
    registry.registerFile("CommentsMarkerView", [](InterfaceLoadContext& context) {
        buildMarker(context, "comments_marker", "Потяните вверх, чтобы открыть комментарии");
    });
}

}  // namespace kalvani
