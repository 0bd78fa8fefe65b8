#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kalvani {

// A named batch of files for the FilesDownloader: its title (by which batches are found and
// cancelled) and the addresses of its files, in order.
class DownloadPortion {
  public:
    DownloadPortion(std::string title, std::vector<std::string> files);

    // A batch of the one address with the given title.
    static std::shared_ptr<DownloadPortion> withSingleUrl(const std::string& url,
                                                          std::string title);
    // A batch of the one address, titled by the address itself.
    static std::shared_ptr<DownloadPortion> withSingleUrl(const std::string& url);

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::vector<std::string>& files() const { return files_; }
    void setFiles(std::vector<std::string> files) { files_ = std::move(files); }

    // The title.
    const std::string& description() const { return title_; }

  private:
    std::string title_;
    std::vector<std::string> files_;
};

}  // namespace kalvani
