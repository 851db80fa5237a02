// The recovery copy's format, its files and its worker, and the main
// window's part: when a copy is written, when it goes, and the offer at
// start. The copy is written at most kDelayMs after the first change not
// yet in it, so typing on without a pause is kept too; the main thread only
// copies the text, the worker writes, syncs and renames.
#include "files/recovery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "editor/mainwnd.h"
#include "files/cmdline.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'Q', 'L', 'T', 'R', 'C', 'O', 'P', 'Y'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kMaxPath = 260;
constexpr std::size_t kMaxText = 64u << 20;  // far above what the control holds; a bigger file is not ours
const char kCopySuffix[] = ".copy";
const char kLockSuffix[] = ".lock";

constexpr UINT_PTR kRecoveryTimer = 0x5243;  // "RC"
constexpr UINT kDelayMs = 1500;              // leaves room under two seconds for the write itself

void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint64_t Get(const std::string& in, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

// FNV-1a: a torn or hand-edited copy is told from a whole one.
std::uint64_t Checksum(const char* bytes, std::size_t size, std::uint64_t hash = 0xcbf29ce484222325ull) {
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::uint64_t Now() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string NewId() {
    std::random_device random;
    std::uint64_t value = (static_cast<std::uint64_t>(random()) << 32) ^ random() ^ Now();
    char id[17];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(value));
    return id;
}

bool ReadWhole(const fs::path& path, std::string* bytes) {
    std::error_code error;
    auto size = fs::file_size(path, error);
    if (error || size > kHeaderSize + kMaxPath + kMaxText) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

HANDLE OpenLock(const std::string& path, DWORD creation) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       creation, FILE_ATTRIBUTE_ENCRYPTED, nullptr);
}

bool LockWhole(HANDLE file) {
    OVERLAPPED at{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != FALSE;
}

void Remove(const std::string& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

// ---------------------------------------------------------------- format

std::string PackRecovery(const RecoveryRecord& r) {
    std::string out(kMagic, sizeof kMagic);
    Put32(out, kVersion);
    Put32(out, r.selStart);
    Put32(out, r.selEnd);
    Put32(out, static_cast<std::uint32_t>(r.path.size()));
    Put32(out, static_cast<std::uint32_t>(r.text.size()));
    Put32(out, 0);
    Put64(out, r.savedAt);
    std::uint64_t sum = Checksum(out.data(), out.size());
    sum = Checksum(r.path.data(), r.path.size(), sum);
    sum = Checksum(r.text.data(), r.text.size(), sum);
    Put64(out, sum);
    out += r.path;
    out += r.text;
    return out;
}

bool UnpackRecovery(const std::string& in, RecoveryRecord* r) {
    if (in.size() < kHeaderSize || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) return false;
    if (Get(in, 8, 4) != kVersion) return false;  // another version's: left to it
    std::uint64_t pathLength = Get(in, 20, 4), textLength = Get(in, 24, 4);
    if (pathLength >= kMaxPath || textLength > kMaxText) return false;
    if (in.size() != kHeaderSize + pathLength + textLength) return false;
    std::uint64_t sum = Checksum(in.data(), 40);
    sum = Checksum(in.data() + kHeaderSize, pathLength + textLength, sum);
    if (sum != Get(in, 40, 8)) return false;
    std::string path = in.substr(kHeaderSize, pathLength), text = in.substr(kHeaderSize + pathLength);
    // The control holds no NUL, and a path with one names no file.
    if (path.find('\0') != std::string::npos || text.find('\0') != std::string::npos) return false;
    if (!path.empty() && path[0] != '/') return false;
    r->path = std::move(path);
    r->text = std::move(text);
    r->selStart = static_cast<DWORD>(std::min<std::uint64_t>(Get(in, 12, 4), textLength));
    r->selEnd = static_cast<DWORD>(std::min<std::uint64_t>(Get(in, 16, 4), textLength));
    r->savedAt = Get(in, 32, 8);
    return true;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// ---------------------------------------------------------------- files and worker

cRecovery::~cRecovery() {
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }
    ReleaseTaken();
    if (lock_ != INVALID_HANDLE_VALUE) {
        std::error_code ignored;
        if (!fs::exists(CopyPath(id_), ignored)) Remove(LockPath(id_));
        CloseHandle(lock_);
    }
}

const std::string& cRecovery::Folder() {
    if (!folderTried_) {
        folderTried_ = true;
        char path[kMaxPath];
        if (SUCCEEDED(SHGetFolderPathAndSubDirA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                                SHGFP_TYPE_CURRENT, "quillet/recovery", path)))
            folder_ = path;
    }
    return folder_;
}

std::string cRecovery::CopyPath(const std::string& id) const { return folder_ + "/" + id + kCopySuffix; }
std::string cRecovery::LockPath(const std::string& id) const { return folder_ + "/" + id + kLockSuffix; }

// The lock file comes before any copy, so a copy is never seen without its owner's lock.
bool cRecovery::Start() {
    if (worker_.joinable()) return true;
    if (Folder().empty()) return false;
    for (int attempt = 0; attempt < 4 && lock_ == INVALID_HANDLE_VALUE; ++attempt) {
        id_ = NewId();
        lock_ = OpenLock(LockPath(id_), CREATE_NEW);
    }
    if (lock_ == INVALID_HANDLE_VALUE) return false;
    if (!LockWhole(lock_)) {
        CloseHandle(lock_);
        lock_ = INVALID_HANDLE_VALUE;
        return false;
    }
    worker_ = std::thread([this] { Work(); });
    return true;
}

void cRecovery::Work() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        wake_.wait(hold, [this] { return job_ != Job::None || stop_; });
        if (job_ == Job::None) return;  // stopping, with nothing left
        Job job = job_;
        RecoveryRecord record = std::move(record_);
        job_ = Job::None;
        busy_ = true;
        hold.unlock();
        std::string path = CopyPath(id_);
        if (job == Job::Write) {
            std::string bytes = PackRecovery(record);
            // A new file renamed over the old copy at the close: never half of one.
            HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_ENCRYPTED,
                                      nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                DWORD wrote = 0;
                WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
                CloseHandle(file);
            }
        } else {
            Remove(path);
        }
        hold.lock();
        busy_ = false;
        if (job_ == Job::None) idle_.notify_all();
    }
}

void cRecovery::Keep(RecoveryRecord record) {
    if (!Start()) return;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        job_ = Job::Write;
        record_ = std::move(record);
    }
    wake_.notify_one();
}

void cRecovery::KeepNow(RecoveryRecord record) {
    Keep(std::move(record));
    Flush();
}

void cRecovery::Drop() {
    if (!worker_.joinable()) return;  // nothing was ever written
    {
        std::lock_guard<std::mutex> hold(mutex_);
        job_ = Job::Remove;
        record_ = RecoveryRecord{};
    }
    wake_.notify_one();
}

void cRecovery::Flush() {
    if (!worker_.joinable()) return;
    std::unique_lock<std::mutex> hold(mutex_);
    idle_.wait(hold, [this] { return job_ == Job::None && !busy_; });
}

bool cRecovery::HasCopy() {
    Flush();
    std::error_code ignored;
    return lock_ != INVALID_HANDLE_VALUE && fs::exists(CopyPath(id_), ignored);
}

// How many of the copies but the one taken nobody holds: the next starts
// offer them.
template <typename Candidates>
int cRecovery::CountFree(const Candidates& candidates, const std::string& taken) {
    int free = 0;
    for (const auto& c : candidates) {
        if (c.id == taken) continue;
        HANDLE lock = OpenLock(LockPath(c.id), OPEN_EXISTING);
        if (lock == INVALID_HANDLE_VALUE) continue;
        if (LockWhole(lock)) ++free;
        CloseHandle(lock);
    }
    return free;
}

bool cRecovery::TakeOrphan(const std::string& forPath, RecoveryRecord* record, int* othersWaiting) {
    if (othersWaiting) *othersWaiting = 0;
    ReleaseTaken();
    if (Folder().empty()) return false;
    struct Candidate {
        std::string id;
        std::uint64_t savedAt;
    };
    std::vector<Candidate> candidates, every;
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        std::size_t suffix = name.size() - std::min(name.size(), std::strlen(kCopySuffix));
        if (name.compare(suffix, std::string::npos, kCopySuffix) != 0 || suffix == 0 || name[0] == '.') continue;
        std::string id = name.substr(0, suffix);
        if (id == id_) continue;
        std::string bytes;
        RecoveryRecord r;
        if (!ReadWhole(it->path(), &bytes) || !UnpackRecovery(bytes, &r)) continue;  // damaged or foreign: not offered
        every.push_back({id, r.savedAt});
        if (!forPath.empty() && r.path != forPath) continue;
        candidates.push_back({id, r.savedAt});
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.savedAt > b.savedAt; });
    for (const Candidate& c : candidates) {
        HANDLE lock = OpenLock(LockPath(c.id), OPEN_ALWAYS);
        if (lock == INVALID_HANDLE_VALUE) continue;
        if (!LockWhole(lock)) {  // its program runs: the copy is its own
            CloseHandle(lock);
            continue;
        }
        // Read again under the lock: another start may have taken it meanwhile.
        std::string bytes;
        if (ReadWhole(CopyPath(c.id), &bytes) && UnpackRecovery(bytes, record)) {
            takenId_ = c.id;
            takenLock_ = lock;
            if (othersWaiting) *othersWaiting = CountFree(every, c.id);
            return true;
        }
        std::error_code ignored;
        if (!fs::exists(CopyPath(c.id), ignored)) Remove(LockPath(c.id));
        CloseHandle(lock);
    }
    return false;
}

void cRecovery::DiscardTaken() {
    if (takenLock_ == INVALID_HANDLE_VALUE) return;
    Remove(CopyPath(takenId_));
    Remove(LockPath(takenId_));
    ReleaseTaken();
}

void cRecovery::ReleaseTaken() {
    if (takenLock_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(takenLock_);
    takenLock_ = INVALID_HANDLE_VALUE;
    takenId_.clear();
}

// ---------------------------------------------------------------- the main window's part

RecoveryRecord cMainWnd::RecoverySnapshot() {
    RecoveryRecord r;
    int length = GetWindowTextLengthA(editBox.hwnd);
    r.text.resize(static_cast<std::size_t>(length) + 1);
    int got = GetWindowTextA(editBox.hwnd, r.text.data(), length + 1);
    r.text.resize(static_cast<std::size_t>(std::max(got, 0)));
    if (fileTitle[0]) r.path = AbsolutePath(filePath);
    SendMessageA(editBox.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&r.selStart), reinterpret_cast<LPARAM>(&r.selEnd));
    r.savedAt = Now();
    return r;
}

// From the edit control's change notice: the next copy is due, not later
// than kDelayMs from now, however the typing goes on.
void cMainWnd::RecoveryDue() {
    discarded = false;
    if (recoveryDue || !hwnd) return;
    recoveryDue = SetTimer(hwnd, kRecoveryTimer, kDelayMs, nullptr) != 0;
}

void cMainWnd::OnRecoveryTimer() {
    KillTimer(hwnd, kRecoveryTimer);
    recoveryDue = false;
    if (modified && !discarded) recovery.Keep(RecoverySnapshot());
}

bool cMainWnd::IsRecoveryTimer(WPARAM id) { return id == kRecoveryTimer; }

void cMainWnd::KeepRecoveryNow() {
    if (hwnd) KillTimer(hwnd, kRecoveryTimer);
    recoveryDue = false;
    if (modified && !discarded) recovery.KeepNow(RecoverySnapshot());
}

// Saved, loaded anew, emptied or given up: nothing of the text needs keeping.
void cMainWnd::ForgetRecovery() {
    if (hwnd) KillTimer(hwnd, kRecoveryTimer);
    recoveryDue = false;
    recovery.Drop();
}

LRESULT cMainWnd::OnQueryEndSession(LPARAM lParam) {
    if (lParam & ENDSESSION_CRITICAL) {  // no time to ask: keep the text instead
        KeepRecoveryNow();
        return TRUE;
    }
    // The question is on the screen already, for another command: the person
    // answers that one, and the log-out waits for a later try.
    if (saveAsked) return FALSE;
    return QuerySave();
}

// The session ends (the desktop logs out, a signal, the display gone): keep
// what is unsaved and go without a word. A cancelled end ends nothing, and a
// No given for it discards nothing any more.
void cMainWnd::OnEndSession(WPARAM ending, LPARAM lParam) {
    if (!ending) {
        if (discarded && modified) {
            discarded = false;
            recovery.Keep(RecoverySnapshot());
        }
        discarded = false;
        return;
    }
    KeepRecoveryNow();
    if (!(lParam & ENDSESSION_CRITICAL)) SavePlacement(*this);
    DestroyWindow(hwnd);
    hwnd = nullptr;
}

// At start: the text a lost instance left, offered once. With a file on the
// command line only that file's copy is offered.
void cMainWnd::OfferRecovery(const char* tail) { OfferRecoveryOf(AbsolutePath(CommandLineFile(tail))); }

// The newest copy nobody holds, of `wanted` alone when it is not empty.
void cMainWnd::OfferRecoveryOf(const std::string& wanted) {
    RecoveryRecord r;
    int others = 0;
    if (!recovery.TakeOrphan(wanted, &r, &others)) return;
    const char* slash = std::strrchr(r.path.c_str(), '/');
    std::string name = r.path.empty() ? "Untitled" : slash ? slash + 1 : r.path;
    std::string question = "\"" + name + "\" was not saved when Quillet ended.\nRecover its text?";
    if (others > 0)
        question += others == 1 ? "\n\nOne more unsaved text is waiting: start Quillet again to recover it."
                                : "\n\n" + std::to_string(others) +
                                      " more unsaved texts are waiting: start Quillet again for each.";
    int answer = MessageBoxA(hwnd, question.c_str(), "Quillet", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON1);
    if (answer != IDYES) {
        if (answer == IDNO) recovery.DiscardTaken();
        else recovery.ReleaseTaken();
        return;
    }
    if (r.path.size() < sizeof filePath) {
        std::memcpy(filePath, r.path.c_str(), r.path.size() + 1);
        slash = std::strrchr(filePath, '/');
        lstrcpynA(fileTitle, slash ? slash + 1 : filePath, sizeof fileTitle);
    } else {
        filePath[0] = fileTitle[0] = '\0';
    }
    SendMessageA(editBox.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(r.text.c_str()));
    SendMessageA(editBox.hwnd, EM_SETSEL, r.selStart, r.selEnd);
    SendMessageA(editBox.hwnd, EM_SCROLLCARET, 0, 0);
    DropText();
    caretSeen.stale = true;
    modified = 1;
    UpdateTitle();
    // Ours is on the disk before theirs goes: a crash between leaves two, never none.
    KeepRecoveryNow();
    recovery.DiscardTaken();
}

// What starts this document again when the desktop restores its session:
// the quoted path, or nothing for an untitled text. A name that is not
// UTF-8, or holds a quote, cannot be said; the untitled start then offers
// its copy all the same.
void cMainWnd::RegisterRestart() {
    std::string path = fileTitle[0] ? AbsolutePath(filePath) : std::string();
    std::u16string tail;
    bool sayable = path.find('"') == std::string::npos;
    for (std::size_t i = 0; sayable && i < path.size();) {
        auto byte = [&](std::size_t at) { return static_cast<unsigned char>(path[at]); };
        unsigned char lead = byte(i);
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + extra >= path.size())) {
            sayable = false;
            break;
        }
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) sayable = false;
            c = (c << 6) | (byte(i + k) & 0x3F);
        }
        constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) sayable = false;
        if (c >= 0x10000) {
            tail += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            tail += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            tail += static_cast<char16_t>(c);
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    if (!sayable || path.empty()) tail.clear();
    else tail = u"\"" + tail + u"\"";
    RegisterApplicationRestart(tail.c_str(), 0);
}
