// The dialogs served inside the program itself, for the tests: the same
// requests and answers as with the dialog program, without the socket.
#include <deque>

#include "dialogs/dialogs.h"
#include "dialogs/in_process.h"

namespace dialogs {
namespace {

class InProcessLink : public host::DialogLink {
public:
    InProcessLink() : server_([this](const wire::Message& m) { answers_.push_back(m); }) {}

    bool Send(const wire::Message& m) override {
        // Through the framing both ways, as over the socket.
        wire::Reader reader;
        std::string bytes = wire::Encode(m);
        reader.Feed(bytes.data(), bytes.size());
        std::optional<wire::Message> read = reader.Next();
        return read && server_.Handle(*read);
    }
    std::optional<wire::Message> Receive(int) override {
        if (answers_.empty()) return std::nullopt;
        wire::Message m = std::move(answers_.front());
        answers_.pop_front();
        return m;
    }
    bool Broken() const override { return false; }

private:
    std::deque<wire::Message> answers_;
    Server server_;
};

}  // namespace

std::unique_ptr<host::DialogLink> MakeInProcessLink() { return std::make_unique<InProcessLink>(); }

}  // namespace dialogs
