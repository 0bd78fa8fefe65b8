#pragma once

#include <memory>
#include <string>

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kalvani {

// The panel at the bottom of the tablet's main screen: the buttons of the screen and, while an
// update runs, a loading label with a spinner. Part of the interface file "MainViewController".
class BottomPanelView : public platform::ui::View {
  public:
    // How long the loading label takes to fade in or out.
    static constexpr double kLoadingFadeDuration = 0.3;

    using View::View;

    // The label fades in and the spinner starts.
    void startLoading();
    // The label fades out and the spinner stops.
    void stopLoading();

    const std::shared_ptr<platform::ui::Label>& loadingLabel() const { return loadingLabel_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicatorView() const {
        return activityIndicatorView_;
    }
    const std::shared_ptr<platform::ui::Button>& settingsButton() const { return settingsButton_; }
    void setLoadingLabel(std::shared_ptr<platform::ui::Label> label) {
        loadingLabel_ = std::move(label);
    }
    void setActivityIndicatorView(std::shared_ptr<platform::ui::ActivityIndicatorView> view) {
        activityIndicatorView_ = std::move(view);
    }
    void setSettingsButton(std::shared_ptr<platform::ui::Button> button) {
        settingsButton_ = std::move(button);
    }

    std::string className() const override { return "BottomPanelView"; }

  private:
    std::shared_ptr<platform::ui::Label> loadingLabel_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicatorView_;
    std::shared_ptr<platform::ui::Button> settingsButton_;
};

}  // namespace kalvani
