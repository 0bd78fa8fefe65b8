#pragma once

#include <string>

namespace kalvani::testing {

// While it lives, the application's store file refuses every write to its posts and images:
// triggers in the file make SQLite abort each insert, update and delete of a Post or an Image
// row, so a save fails inside SQLite as on a device folder that cannot be written (a read-only
// folder does not stop a test that runs as root). The triggers go when it goes. Made after the
// store exists; any thread.
class StoreWriteRefusal {
  public:
    StoreWriteRefusal();
    ~StoreWriteRefusal();
    StoreWriteRefusal(const StoreWriteRefusal&) = delete;
    StoreWriteRefusal& operator=(const StoreWriteRefusal&) = delete;

  private:
    std::string path_;
};

}  // namespace kalvani::testing
