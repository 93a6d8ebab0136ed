/*
 * Feeds scripted events to the keyboard and mouse drivers and writes framebuffer snapshots on the
 * way. The first open loads the script; each poll of an active script then asks the script module
 * what is due, hands it over in order, and ends the script when nothing is left or a snapshot
 * fails. Pauses and clock reads go to the same module, so time here is virtual.
 */
#include "video_headless.h"

#include <cstdlib>
#include <utility>

#include "keyboard.h"
#include "host_text.h"
#include "mouse_driver.h"
#include "script.h"
#include "snapshot.h"

namespace video_headless {

namespace {

void deliver(const script::Event& ev) {
    switch (ev.kind) {
        case script::Event::Kind::Key:
            kbd::push(ev.code);
            break;
        case script::Event::Kind::Move:
            mousedrv::host_move(ev.x, ev.y);
            break;
        case script::Event::Kind::Press:
            mousedrv::host_button(ev.button, true);
            break;
        case script::Event::Kind::Release:
            mousedrv::host_button(ev.button, false);
            break;
        // poll writes snapshots itself, since a failed one must end the script.
        case script::Event::Kind::Snap:
            break;
    }
}

// The script is over for good: the program hears of it, and nothing more arrives.
bool give_up(const std::string& why) {
    script::stop();
    host::fail(why);
    return false;
}

class Headless final : public video::Backend {
public:
    video::Error open(const std::string&) override {
        // Marked as read before loading, so reopening graphics carries on with the script instead
        // of replaying it, and a failed load is not retried.
        if (std::exchange(script_read_, true)) return {};
        const char* file = std::getenv("TARNWICK_SCRIPT");
        no_script_ = file == nullptr || *file == '\0';
        if (no_script_) return {};
        std::string error;
        if (!script::load(file, error)) give_up(error);
        return {};
    }

    bool poll(host::Poll what) override {
        if (!script::active()) return video::idle_poll();
        const bool mouse = what == host::Poll::Mouse;
        // Something the program has not taken yet holds back what follows.
        const bool untaken = kbd::waiting() > 0 || (mouse && mousedrv::unread_change());
        // on_poll appends, so events left from the last poll would be delivered twice.
        due_.clear();
        const bool more = script::on_poll(what, untaken, due_);
        for (const script::Event& ev : due_) {
            if (ev.kind != script::Event::Kind::Snap) {
                deliver(ev);
                continue;
            }
            std::string error;
            if (!write_snapshot(ev.path, &error)) {
                // Events after a failed snapshot in this batch are dropped.
                return give_up("input script: snap " + host_text::quoted(ev.path) + ": " + error);
            }
        }
        return more || give_up("input script ended");
    }
    void pause(unsigned ms) override { script::on_pause(ms); }
    std::uint64_t now_ms() override { return script::now(); }
    std::string missing_input() const override {
        // A script started through script::play counts as input even without the variable.
        if (!no_script_ || script::active()) return {};
        return "TARNWICK_VIDEO=headless shows nothing and takes input only from a script: TARNWICK_SCRIPT "
               "(the input script's file) is not set";
    }

    void reset() {
        script_read_ = false;
        no_script_ = false;
    }

private:
    bool script_read_ = false;
    bool no_script_ = false;  // opened without TARNWICK_SCRIPT
    std::vector<script::Event> due_;
};

Headless g_backend;

}  // namespace

video::Backend& backend() { return g_backend; }
void reset() { g_backend.reset(); }

}  // namespace video_headless
