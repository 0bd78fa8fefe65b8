// The module that serves the bundled demo site (built apart from the program, opened by
// startBundledSite).
#include <exception>
#include <memory>
#include <string>

#include "app/bundled_site.h"
#include "demo_site/demo_site.h"

namespace kalvani::app {
namespace {

// Adapts demo::DemoSite to the BundledSite interface, forwarding every query and stop to the one
// site it owns.
class DemoSiteServer final : public BundledSite {
  public:
    // setClock is called only with a non-empty function; pace and clock are set before start so
    // they are in place once the site serves.
    explicit DemoSiteServer(const BundledSiteOptions& options) {
        if (options.clock) site_.setClock(options.clock);
        site_.setLivePace(options.livePace);
        site_.start(options.port);
    }
    // Destruction stops the site too, so releasing the owning pointer ends the serving even
    // without a call to stop.
    ~DemoSiteServer() override { site_.stop(); }

    std::string baseUrl() const override { return site_.baseUrl(); }
    std::string liveBlogBaseUrl() const override { return site_.liveBlogBaseUrl(); }
    std::string storePageUrl() const override { return site_.storePageUrl(); }
    std::uint16_t port() const override { return site_.port(); }
    void stop() override { site_.stop(); }

  private:
    demo::DemoSite site_;
};

}  // namespace
}  // namespace kalvani::app

// No exception leaves through the C boundary: any thrown while constructing becomes a message in
// *error (when error is non-null) and a null result. A null options pointer starts the site with
// default options.
extern "C" __attribute__((visibility("default"))) kalvani::app::BundledSite*
kalvani_start_bundled_site(const kalvani::app::BundledSiteOptions* options, std::string* error) {
    try {
        return new kalvani::app::DemoSiteServer(options ? *options
                                                        : kalvani::app::BundledSiteOptions{});
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    } catch (...) {
        if (error) *error = "unknown failure";
    }
    return nullptr;
}
