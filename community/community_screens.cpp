#include "community/community_screens.h"

#include "reader/ports/community_screens.h"

namespace kalvani {

void registerCommunityScreens() {
    CommunityScreens screens;
    setCommunityScreens(std::move(screens));
}

}  // namespace kalvani
