// The dialog program as the program meets it: one that is missing, dies,
// or answers nonsense ends the dialog as a failure, and the owner comes back.
// Each stand-in is a small shell script in its place.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "dialogs/in_process.h"
#include "host/dialog_link.h"
#include "recorder.h"

namespace {

int& Ticks() {
    static int ticks = 0;
    return ticks;
}

// A dialog that never ends is given up after about five seconds.
void CALLBACK GiveUp(HWND, UINT, UINT_PTR, DWORD) {
    if (++Ticks() == 500) {
        ADD_FAILURE() << "the dialog did not end";
        PostQuitMessage(0);
    }
}

class DialogProgram : public rec::Fixture {
protected:
    void SetUp() override {
        rec::Fixture::SetUp();
        char pattern[] = "/tmp/quillet-dialogs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        owner = rec::Top({100, 100, 500, 400});
        ASSERT_NE(owner, nullptr);
        host::UseDialogLink(nullptr);
    }
    void TearDown() override {
        host::UseDialogLink(dialogs::MakeInProcessLink());
        unsetenv("QUILLET_DIALOGS");
        seam::TakeQuit();
        std::system(("rm -rf '" + dir + "'").c_str());
        rec::Fixture::TearDown();
    }
    // The stand-in for the dialog program, run in its place.
    void Use(const std::string& name, const std::string& script) {
        std::string path = dir + "/" + name;
        if (!script.empty()) {
            std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
            chmod(path.c_str(), 0755);
        }
        setenv("QUILLET_DIALOGS", path.c_str(), 1);
    }
    std::string dir;
    HWND owner = nullptr;
};

// The frame of one message ["exists", "1"]: an answer, but not a chooser's.
constexpr char kOtherAnswer[] = R"(printf '\017\000\000\000\006\000\000\000exists\001\000\000\0001'; sleep 5)";

TEST_F(DialogProgram, OneThatFailsEndsTheDialogAsAFailure) {
    struct Case {
        const char* what;
        const char* script;  // empty: no program there at all
        bool print;
    };
    const Case cases[] = {
        {"missing", "", false},
        {"ends at once", "exit 3", false},
        {"dies with the chooser open", "sleep 0.3; kill -9 $$", false},
        {"dies with the print dialog open", "sleep 0.3; kill -9 $$", true},
        {"answers what is no message", "printf 'garbage that is no frame'; sleep 5", false},
        {"answers another dialog's answer", kOtherAnswer, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        Use("program" + std::to_string(n++), c.script);
        Ticks() = 0;
        UINT_PTR timer = SetTimer(nullptr, 0, 10, GiveUp);
        BOOL result;
        if (c.print) {
            PRINTDLGA pd{};
            pd.lStructSize = sizeof pd;
            pd.hwndOwner = owner;
            result = PrintDlgA(&pd);
            if (pd.hDevMode) GlobalFree(pd.hDevMode);
            if (pd.hDevNames) GlobalFree(pd.hDevNames);
        } else {
            char file[260] = "";
            OPENFILENAMEA ofn{};
            ofn.lStructSize = sizeof ofn;
            ofn.hwndOwner = owner;
            ofn.lpstrFile = file;
            ofn.nMaxFile = sizeof file;
            result = GetOpenFileNameA(&ofn);
        }
        KillTimer(nullptr, timer);
        EXPECT_FALSE(result) << c.what;
        EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_DIALOGFAILURE)) << c.what;
        EXPECT_TRUE(IsWindowEnabled(owner)) << c.what;
        EXPECT_FALSE(seam::TakeQuit().has_value()) << c.what;
    }
}

}  // namespace
