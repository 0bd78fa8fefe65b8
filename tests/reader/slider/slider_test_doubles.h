/*
 * Provides test doubles and a fixture shared by the slider tests. FakePage records in `calls` the
 * lifecycle and slider calls it gets, and in `scrolls` the scroll values. It can refuse a slide or
 * report itself unloaded. FakeSource builds a new FakePage on each request, keeps them in `made`,
 * and logs every loading view asked of it. SliderFixture makes the slider the root of a 320 by 480
 * window, and tests call settle to run animations out. Both fakes hold their delegates weakly, so
 * the delegate reads as null once it is gone.
 */
#pragma once

// Pages and data sources for the slider tests: pages that record what the slider tells them,
// and a data source of N such pages that may offer a next page.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/exception.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "reader/slider/slider_protocols.h"
#include "tests/support/main_pump.h"

namespace kalvani::testing {

class FakePage : public platform::ui::ViewController, public SliderItemViewController {
  public:
    // Pages start loaded unless the source says otherwise. For an unloaded page the slider calls
    // startLoading and keeps its loading view up until it is told the page has finished.
    explicit FakePage(int index, bool loaded = true) : loaded_(loaded), index_(index) {}

    int index() const { return index_; }
    std::vector<std::string> calls;
    std::vector<float> scrolls;
    bool refuseSliding = false;
    bool loaded_;

    void startLoading() override { calls.push_back("startLoading"); }
    void sliderItemViewControllerDidScrollWithValue(float value) override {
        scrolls.push_back(value);
    }
    // Returns false while refuseSliding is set, which lets a test check that a page can veto a
    // drag.
    bool shouldBeginSliding(platform::graphics::Point) override { return !refuseSliding; }
    bool isLoaded() override { return loaded_; }
    void takeOverFromPage(SliderItemViewController& previous) override {
        // Stays null when the previous page is not a FakePage.
        tookOverFrom = dynamic_cast<FakePage*>(&previous);
        calls.push_back("takeOver");
    }
    // The page this one took over from, or nullptr.
    FakePage* tookOverFrom = nullptr;
    // Locks the weak reference, so this returns null once the delegate is gone or if it was never
    // set. Tests compare it both with the slider and with nullptr.
    std::shared_ptr<SliderItemViewControllerDelegate> sliderItemDelegate() const override {
        return delegate_.lock();
    }
    void setSliderItemDelegate(std::weak_ptr<SliderItemViewControllerDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }

    // Each appearance callback appends its own name, so tests can compare the exact sequence the
    // slider forwarded.
    void viewWillAppear(bool) override { calls.push_back("willAppear"); }
    void viewDidAppear(bool) override { calls.push_back("didAppear"); }
    void viewWillDisappear(bool) override { calls.push_back("willDisappear"); }
    void viewDidDisappear(bool) override { calls.push_back("didDisappear"); }

  private:
    int index_;
    std::weak_ptr<SliderItemViewControllerDelegate> delegate_;
};

class FakeLoadingView : public platform::ui::View, public SliderLoadingView {
  public:
    explicit FakeLoadingView(int pageIndex) : index(pageIndex) {}
    // Counts how often the slider reports that this view has appeared.
    void sliderLoadingViewDidAppear() override { ++appeared; }
    int index;
    int appeared = 0;
};

class FakeSource : public SliderWithLoadingViewControllerDataSource {
  public:
    // `morePages` sets what isNextPageAvailable reports. Tests later change `count` and
    // `nextAvailable` directly.
    explicit FakeSource(int pages, bool morePages = false)
        : count(pages), nextAvailable(morePages) {}

    int count;
    bool nextAvailable;
    // Handed to each new FakePage, so pages made after a test clears it come up unloaded.
    bool pagesLoaded = true;
    int loadNextPageCalls = 0;
    std::vector<std::shared_ptr<FakePage>> made;
    std::vector<int> loadingViewsAsked;
    // What the items are, by index (none told when empty).
    std::vector<std::optional<std::int64_t>> ids;

    // Reads `count` on every call, so a test can grow or shrink the list before it tells the
    // slider that the list changed.
    int sliderViewControllerControllersCount() override { return count; }
    platform::ui::ViewControllerPtr sliderViewControllerControllerAtIndex(SliderViewController&,
                                                                          int index) override {
        // Makes a fresh page on every call, even for an index asked before. `made` keeps them
        // alive, in the order they were made.
        auto page = std::make_shared<FakePage>(index, pagesLoaded);
        made.push_back(page);
        return page;
    }
    platform::ui::ViewPtr sliderViewControllerLoadingViewAtIndex(int index) override {
        loadingViewsAsked.push_back(index);
        return std::make_shared<FakeLoadingView>(index);
    }
    std::optional<std::int64_t> sliderViewControllerItemIdAtIndex(int index) override {
        // An index outside `ids` has no identity, and so does every index while `ids` is empty.
        if (index < 0 || index >= static_cast<int>(ids.size())) return std::nullopt;
        return ids[static_cast<std::size_t>(index)];
    }
    // Only counts the request. The tests finish the load themselves by changing count and ids and
    // then notifying the slider.
    void loadNextPage() override { ++loadNextPageCalls; }
    bool isNextPageAvailable() override { return nextAvailable; }
    std::shared_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate() const override {
        return delegate_.lock();
    }
    void setDelegate(
        std::weak_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }

  private:
    std::weak_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate_;
};

// A screen-sized key window on a fresh main thread with the manual clock.
class SliderFixture : public MainThreadFixture {
  protected:
    void TearDown() override {
        // Releases the window, and the root slider with it, before the main-thread fixture tears
        // down.
        window.reset();
        MainThreadFixture::TearDown();
    }

    void show(const platform::ui::ViewControllerPtr& slider) {
        // Each call makes a new window, so calling open again in a loop replaces the previous
        // slider.
        window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 320, 480));
        window->setRootViewController(slider);
        window->makeKeyAndVisible();
        // Drains pending main-thread work before returning.
        drain();
    }

    // Lets every animation and fade run out: the clock moves in small steps, so that what a
    // finished step starts also comes due.
    void settle() {
        // Twenty steps of 0.1 s make two seconds in all. That covers a 0.2 s move followed by the
        // 0.5 s fade seen in the slider tests.
        for (int i = 0; i < 20; ++i) advance(0.1);
    }

    std::shared_ptr<platform::ui::Window> window;
};

}  // namespace kalvani::testing
