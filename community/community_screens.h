#pragma once

namespace kalvani {

// Hands the reading layer the community screens it opens (reader/ports) and registers the
// community's interface files. Called once by the program before the application starts, and
// by the screen tests; calling it again changes nothing.
void registerCommunityScreens();

}  // namespace kalvani
