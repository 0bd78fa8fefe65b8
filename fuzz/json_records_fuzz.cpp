// JSON answers of the site as the client reads them: decoded within the value bound (bytes that
// are not UTF-8 read as replacement characters), turned into records, judged as a comment page,
// and every record field read as the update cycle and the comment screens read it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/post_server_entity.h"
#include "core/result_reader.h"
#include "core/server.h"
#include "core/synchronizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto answer = kalvani::Server::decodeAnswer(bytes);
    if (!answer) return 0;
    (void)kalvani::Server::readableCommentPage(*answer);
    kalvani::ResultReader reader;
    for (const auto& record : reader.readEntities<kalvani::PostServerEntity>("posts", &*answer)) {
        (void)kalvani::Synchronizer::isUsableRecord(record);
        (void)record->prefix();
        (void)record->creationDate();
        (void)record->description();
        (void)record->text();
    }
    return 0;
}
