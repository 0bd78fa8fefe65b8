#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/geometry.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace kalvani {

class SliderViewController;
class SliderItemViewController;

// Told by a page when it finished loading.
class SliderItemViewControllerDelegate {
  public:
    virtual ~SliderItemViewControllerDelegate() = default;
    virtual void sliderItemViewControllerDidFinishLoading(SliderItemViewController& page) = 0;
};

// A page of the slider (an article page): a view controller that adopts this too.
class SliderItemViewController {
  public:
    virtual ~SliderItemViewController() = default;
    virtual void startLoading() = 0;
    // The page's x offset divided by its width while it is dragged.
    virtual void sliderItemViewControllerDidScrollWithValue(float value) = 0;
    // Whether a drag that starts at `point` (in the page's view) may slide the page.
    virtual bool shouldBeginSliding(platform::graphics::Point point) = 0;
    virtual bool isLoaded() = 0;
    // A reload of the slider built this page in the place of `previous`, the page it showed at
    // the same index until now (which has already disappeared): this page carries on what the
    // reader had open there. Nothing by default.
    virtual void takeOverFromPage(SliderItemViewController& /*previous*/) {}
    virtual std::shared_ptr<SliderItemViewControllerDelegate> sliderItemDelegate() const = 0;
    virtual void setSliderItemDelegate(
        std::weak_ptr<SliderItemViewControllerDelegate> delegate) = 0;
};

// A loading view of the slider (a view that adopts this too).
class SliderLoadingView {
  public:
    virtual ~SliderLoadingView() = default;
    virtual void sliderLoadingViewDidAppear() = 0;
};

// Supplies the slider's pages by index.
class SliderViewControllerDataSource {
  public:
    virtual ~SliderViewControllerDataSource() = default;
    virtual int sliderViewControllerControllersCount() = 0;
    // A page controller that also adopts SliderItemViewController.
    virtual platform::ui::ViewControllerPtr sliderViewControllerControllerAtIndex(
        SliderViewController& slider, int index) = 0;
    // A view that also adopts SliderLoadingView.
    virtual platform::ui::ViewPtr sliderViewControllerLoadingViewAtIndex(int index) = 0;
    // What the item at `index` is (an article's thread id), so that a reload finds the item
    // shown again wherever the list now holds it. None: the data source does not say (an item
    // without identity, or an index out of range), and the slider keeps its index.
    virtual std::optional<std::int64_t> sliderViewControllerItemIdAtIndex(int /*index*/) {
        return std::nullopt;
    }
};

// Told by a data source with a next page that its list reloaded.
class SliderWithLoadingViewControllerDataSourceDelegate {
  public:
    virtual ~SliderWithLoadingViewControllerDataSourceDelegate() = default;
    virtual void sliderWithLoadingViewControllerDataSourceDidLoadNextPage() = 0;
};

// A data source whose list can load a next page (the news lists, the tablet main screen).
class SliderWithLoadingViewControllerDataSource : public SliderViewControllerDataSource {
  public:
    virtual void loadNextPage() = 0;
    virtual bool isNextPageAvailable() = 0;
    virtual std::shared_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate() const = 0;
    // Not owned.
    virtual void setDelegate(
        std::weak_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate) = 0;
};

// Told after every page change (nothing in the application sets it).
class SliderViewControllerDelegate {
  public:
    virtual ~SliderViewControllerDelegate() = default;
    virtual void sliderViewControllerDidChangeCurrentController(SliderViewController& slider,
                                                                platform::ui::ViewController& page,
                                                                int index) = 0;
};

}  // namespace kalvani
