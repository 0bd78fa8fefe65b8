#include "community/community_screens.h"

#include "community/live/live_interface.h"
#include "community/live/live_view_controller.h"
#include "reader/ports/community_screens.h"

namespace kalvani {

void registerCommunityScreens() {
    registerLiveInterfaceFiles();
    CommunityScreens screens;
    screens.makeLiveViewController = [] { return LiveViewController::fromNib(); };
    setCommunityScreens(std::move(screens));
}

}  // namespace kalvani
