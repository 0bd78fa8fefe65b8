/*
 * Builds in code the interface files that the news lists load by name.
 * registerNewsListInterfaceFiles maps each name to a builder. Each builder creates views through
 * the InterfaceLoadContext and hands them over with setOutlet under the names that NewsCell's and
 * NewsFilterView's setOutlet methods take. The list screens are built around an owner that is
 * taken as a NewsViewController, while the cell, loading cell, filter and settings button are made
 * as top-level objects. The frames given here are portrait defaults, which
 * NewsCell::layoutSubviews later adjusts to the row's width and text.
 */
#include "reader/news_list/news_list_interface.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "reader/news_list/news_cell.h"
#include "reader/news_list/news_filter_view.h"
#include "reader/news_list/news_list_layout.h"
#include "reader/news_list/news_loading_cell.h"
#include "reader/news_list/news_view_controller.h"
#include "reader/news_list/top_news_view_controller.h"

namespace kalvani {

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::LineBreakMode;
using platform::graphics::Rect;
using platform::ui::Autoresizing;
using platform::ui::Button;
using platform::ui::ControlEvent;
using platform::ui::ControlState;
using platform::ui::ImageView;
using platform::ui::InterfaceLoadContext;
using platform::ui::InterfaceObject;
using platform::ui::Label;
using platform::ui::View;

const Color kListBackground = Color::white();
// Colours given as 0–255 bytes per channel.
const Color kTitleColor = Color::fromBytes(34, 34, 34);
const Color kPreviewColor = Color::fromBytes(96, 96, 96);
const Color kLoadingTextColor = Color::fromBytes(128, 128, 128);
const Color kFilterTitle = Color::fromBytes(96, 96, 100);
const Color kFilterTitleSelected = Color::white();

// The row: texts from the left margin, the 70-point picture at the right margin.
constexpr float kCellWidth = 320;
// The same portrait row height that NewsCell::height returns.
constexpr float kCellHeight = news_list_layout::kCellPortraitHeight;
constexpr float kMargin = 10;
constexpr float kPictureSide = 70;

// Four buttons side by side make the filter 264 points wide.
constexpr float kFilterButtonWidth = 66;
using news_list_layout::kFilterHeight;

// ---- the lists --------------------------------------------------------------------------

// A list screen: the table over the whole view, and the spinner in its middle.
void buildListScreen(InterfaceLoadContext& context, const char* title) {
    // The owner is taken as a NewsViewController; the table keeps only weak links to it as data
    // source and delegate.
    auto owner = context.owner().as<NewsViewController>();
    // A null title leaves the owner's title as it is; the favourites screen sets its own in
    // viewDidLoad.
    if (title) owner->setTitle(std::string(title));
    const Rect frame = platform::ui::ViewController::defaultViewFrame();
    // The view takes the default controller frame's size at origin zero, then follows its parent
    // through the flexible width and height.
    auto view = context.make<View>(Rect(0, 0, frame.width(), frame.height()));
    view->setBackgroundColor(kListBackground);
    view->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);

    auto table = context.make<platform::ui::TableView>(view->bounds());
    table->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    table->setBackgroundColor(kListBackground);
    // Weak links, so the table does not keep its controller alive.
    table->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(owner));
    table->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(owner));
    view->addSubview(table);

    auto spinner = context.make<platform::ui::ActivityIndicatorView>(
        platform::ui::ActivityIndicatorViewStyle::Gray);
    // Centred in the starting frame; the flexible margins on every side keep it centred as the
    // view resizes.
    spinner->setCenter({frame.width() / 2, frame.height() / 2});
    spinner->setAutoresizingMask(
        Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin |
        Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleBottomMargin);
    view->addSubview(spinner);

    // Outlets on the owner itself, under these three names.
    context.setOutlet("view", InterfaceObject(view));
    context.setOutlet("tableView", InterfaceObject(table));
    context.setOutlet("activityIndicator", InterfaceObject(spinner));
}

// ---- the rows ---------------------------------------------------------------------------

std::shared_ptr<Label> makeRowLabel(InterfaceLoadContext& context, const Rect& frame, Color color) {
    auto label = context.make<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setTextColor(color);
    // Zero lines lets the text wrap as far as the height allows; NewsCell caps that height during
    // layout.
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::TailTruncation);
    return label;
}

void buildNewsCell(InterfaceLoadContext& context) {
    auto cell = context.makeTopLevel<NewsCell>();
    cell->setFrame(Rect(0, 0, kCellWidth, kCellHeight));
    // No selection style of its own: NewsCell::setHighlighted draws the highlight on the
    // background view.
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(Color::clear());
    // The background the highlight colours; the cell stretches it past the row's edges.
    auto background = context.make<View>(cell->bounds());
    background->setBackgroundColor(Color::clear());
    cell->setBackgroundView(background);

    // Example: 320 − 20 − 70 − 10 leaves 220 points, so the texts run from 10 to 230, ten points
    // left of the picture; layout later moves their right edge to kTextGap before it.
    const float textWidth = kCellWidth - 2 * kMargin - kPictureSide - kMargin;
    using namespace news_list_layout;
    auto title =
        makeRowLabel(context, Rect(kMargin, kTitleTop, textWidth, kTwoTitleLines), kTitleColor);
    auto preview = makeRowLabel(
        context,
        Rect(kMargin, kTitleTop + kTwoTitleLines + kPreviewGap, textWidth, kMaxPreviewHeight),
        kPreviewColor);
    auto picture =
        context.make<ImageView>(Rect(kCellWidth - kMargin - kPictureSide,
                                     (kCellHeight - kPictureSide) / 2, kPictureSide, kPictureSide));
    // Fills the square and crops whatever overflows.
    picture->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    picture->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    auto separator = context.make<ImageView>(Bitmap::imageNamed("news_separator"));
    // The row's bottom point, where layoutSubviews also puts the separator.
    separator->setFrame(Rect(0, kCellHeight - 1, kCellWidth, 1));
    separator->setAutoresizingMask(Autoresizing::FlexibleWidth);

    const auto& content = cell->contentView();
    for (const auto& subview :
         std::initializer_list<std::shared_ptr<View>>{title, preview, picture, separator})
        content->addSubview(subview);
    // These outlets are set on the cell, not on the load context's owner as buildListScreen's are.
    const InterfaceObject target(cell);
    context.setOutlet(target, "titleLabel", InterfaceObject(title));
    context.setOutlet(target, "previewLabel", InterfaceObject(preview));
    context.setOutlet(target, "previewImageView", InterfaceObject(picture));
    context.setOutlet(target, "separator", InterfaceObject(separator));
}

// A spinner and its word in the middle of a 44-point row.
void buildNewsLoadingCell(InterfaceLoadContext& context) {
    auto cell = context.makeTopLevel<NewsLoadingCell>();
    cell->setFrame(Rect(0, 0, kCellWidth, NewsViewController::kLoadingRowHeight));
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    auto background = context.make<ImageView>(Bitmap::imageNamed("news_loading_background"));
    background->setFrame(cell->bounds());
    background->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    cell->setBackgroundView(background);

    // With both side margins flexible, the spinner and label keep their offset from the middle as
    // the cell widens.
    const unsigned centred = Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin;
    auto spinner = context.make<platform::ui::ActivityIndicatorView>(
        platform::ui::ActivityIndicatorViewStyle::Gray);
    spinner->setFrame(Rect(108, 12, 20, 20));
    spinner->setAutoresizingMask(centred);
    // The spinner is started while the row is built.
    spinner->startAnimating();
    auto label = context.make<Label>(Rect(136, 12, 90, 20));
    label->setText("Загрузка…");
    label->setFont(Font::boldSystemFont(14));
    label->setTextColor(kLoadingTextColor);
    label->setBackgroundColor(Color::clear());
    label->setAutoresizingMask(centred);
    cell->contentView()->addSubview(spinner);
    cell->contentView()->addSubview(label);
}

// ---- the bar's views --------------------------------------------------------------------

struct FilterButton {
    const char* outlet;
    const char* title;
    const char* image;
};
// The prefix buttons' titles are the stored prefixes themselves.
constexpr FilterButton kFilterButtons[] = {
    {"buttonAll", "Все", "filter_left"},
    {"buttonMac", "Mac", "filter_middle"},
    {"buttonIos", "iOS", "filter_middle"},
    {"buttonCydia", "Cydia", "filter_right"},
};

// A chosen segment looks the same under the finger.
constexpr unsigned kSelectedStates[] = {ControlState::Selected,
                                        ControlState::Selected | ControlState::Highlighted};

// Places the buttons left to right in the order of kFilterButtons; each gets its entry's image as
// the normal background, the same name with "_selected" for the chosen states, and the outlet
// named in the entry.
void buildNewsFilterView(InterfaceLoadContext& context) {
    auto filter = context.makeTopLevel<NewsFilterView>();
    filter->setFrame(Rect(0, 0, kFilterButtonWidth * 4, kFilterHeight));
    filter->setBackgroundColor(Color::clear());
    float left = 0;
    for (const auto& entry : kFilterButtons) {
        // Example: the third button spans 132 to 198.
        auto button = context.make<Button>(Rect(left, 0, kFilterButtonWidth, kFilterHeight));
        left += kFilterButtonWidth;
        const std::string image = entry.image;
        button->setBackgroundImage(Bitmap::imageNamed(image), ControlState::Normal);
        for (unsigned state : kSelectedStates)
            button->setBackgroundImage(Bitmap::imageNamed(image + "_selected"), state);
        button->setTitle(std::string(entry.title), ControlState::Normal);
        button->setTitleColor(kFilterTitle, ControlState::Normal);
        for (unsigned state : kSelectedStates) button->setTitleColor(kFilterTitleSelected, state);
        button->setFont(Font::boldSystemFont(13));
        // No automatic darkening; noHighlight also clears the highlight on touch-down, drags,
        // lifts outside and cancels.
        button->setAdjustsImageWhenHighlighted(false);
        button->setAutoresizingMask(Autoresizing::FlexibleHeight);
        // The filter itself is the target, so a tap reaches its buttonTapped, which selects the
        // button and reports its prefix.
        button->addTarget(filter, &NewsFilterView::buttonTapped, ControlEvent::TouchUpInside);
        button->addTarget(filter, &NewsFilterView::noHighlight,
                          ControlEvent::TouchDown | ControlEvent::TouchDragInside |
                              ControlEvent::TouchDragOutside | ControlEvent::TouchUpOutside |
                              ControlEvent::TouchCancel);
        filter->addSubview(button);
        context.setOutlet(InterfaceObject(filter), entry.outlet, InterfaceObject(button));
    }
}

// The top list's settings button: its owner is the list, which it asks to show the settings.
void buildSettingsButton(InterfaceLoadContext& context) {
    // The button itself is the loaded object, 34 by 30 points.
    auto button = context.makeTopLevel<Button>(Rect(0, 0, 34, 30));
    button->setBackgroundImage(Bitmap::imageNamed("settings_button"), ControlState::Normal);
    button->setBackgroundImage(Bitmap::imageNamed("settings_button_pressed"),
                               ControlState::Highlighted);
    button->setAdjustsImageWhenHighlighted(false);
    // The gear stands for the word where the screen is read out.
    button->setAccessibilityLabel(std::string("Настройки"));
    // A tap only has an action when the owner is a TopNewsViewController; with any other owner the
    // button does nothing.
    if (auto owner = context.owner().as<TopNewsViewController>())
        button->addTarget(owner, &TopNewsViewController::showSettings, ControlEvent::TouchUpInside);
}

}  // namespace

void registerNewsListInterfaceFiles() {
    auto& registry = platform::ui::InterfaceFileRegistry::shared();
    // Each list screen gets its title here; the owner receives it when its file loads.
    registry.registerFile("TopNewsViewController", [](InterfaceLoadContext& context) {
        buildListScreen(context, "Главное");
    });
    registry.registerFile("AllNewsViewController", [](InterfaceLoadContext& context) {
        buildListScreen(context, "Новости");
    });
    registry.registerFile("FavoriteNewsViewController",
                          [](InterfaceLoadContext& context) { buildListScreen(context, nullptr); });
    // Builders that take no title are registered as they are.
    registry.registerFile("NewsCell", buildNewsCell);
    registry.registerFile("NewsLoadingCell", buildNewsLoadingCell);
    registry.registerFile("NewsFilterView", buildNewsFilterView);
    registry.registerFile("SettingsButton", buildSettingsButton);
}

}  // namespace kalvani
