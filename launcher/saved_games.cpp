// The add-on each saved game was made with. After a game the menu started,
// the saves it made or changed in the DOOM folder are recorded with the
// add-on it ran with (or none); choosing a saved game then puts that add-on
// and "NO Add-On's" on the screen, so that what loads is what was saved
// (a save loaded with another map set crashes the engines). The record is
// the menu's own file; whatever is wrong with it, it reads as no record.
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "dos_drives.h"
#include "host_text.h"
#include "save_record_file.h"
#include "tarnwick.h"

namespace {

// The save files as they were when the running game started; none when the
// DOOM folder has no host folder.
std::vector<save_record::SaveFile> Saves_Before;
std::string Folder_Before;

// The DOS error state (the last error number and the host's reason) as it
// was, put back on the way out: the lookups here are not the launch's, whose
// failure is said from that state after the game.
class Keep_Dos_Error {
public:
    Keep_Dos_Error() : last_(dos::last_error()), host_(dos::host_error()) {}
    ~Keep_Dos_Error() {
        if (host_.error != 0)
            dos::set_host_error(host_);
        else
            dos::set_last_error(last_);
    }
    Keep_Dos_Error(const Keep_Dos_Error&) = delete;
    Keep_Dos_Error& operator=(const Keep_Dos_Error&) = delete;

private:
    int last_;
    host_fs::Failure host_;
};

// The host folder of the DOOM directory, "" when it names none.
std::string Doom_Folder() {
    const Keep_Dos_Error keep;
    return DoomDir != nullptr ? dos::host_path(DoomDir) : std::string();
}

std::string Host_Path(const std::string& dos_path) {
    const Keep_Dos_Error keep;
    return dos::host_path(dos_path);
}

bool Same_File(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The list entry of the add-on at host path `addon`, -1 when none is.
int Entry_Of(const std::string& addon) {
    const int total = static_cast<int>(LBox->Total());
    std::vector<std::string> paths(static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i) {
        paths[static_cast<std::size_t>(i)] = Host_Path(std::string(AddOns) + "\\" + LBox->Entry(i));
        if (paths[static_cast<std::size_t>(i)] == addon) return i;
    }
    // The same file by another path (a link, another drive map).
    for (int i = 0; i < total; ++i)
        if (!paths[static_cast<std::size_t>(i)].empty() && Same_File(paths[static_cast<std::size_t>(i)], addon))
            return i;
    return -1;
}

std::string File_Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

int Chosen_Saved_Game() {
    for (int f = 0; f < 6; ++f)
        if (SGBtn[f].Status() == 1) return f;
    return -1;
}

void Saved_Games_Before_Game() {
    const Keep_Dos_Error keep;
    Folder_Before = Doom_Folder();
    Saves_Before =
        Folder_Before.empty() ? std::vector<save_record::SaveFile>{} : save_record::list_saves(Folder_Before);
}

void Saved_Games_After_Game() {
    const Keep_Dos_Error keep;
    const std::string folder = Folder_Before;
    Folder_Before.clear();
    if (folder.empty()) return;
    const std::vector<save_record::SaveFile> after = save_record::list_saves(folder);
    const std::vector<save_record::Record> old = save_record::read(folder);
    std::optional<std::string> addon = std::string();
    if (parms6 == 0) {
        addon = Host_Path(parms3);
        if (addon->empty()) addon.reset();  // on no drive: not known, so not recorded
    }
    const std::vector<save_record::Record> records = save_record::after_game(old, Saves_Before, after, addon);
    if (records == old) return;
    if (const std::string why = save_record::write(folder, records); !why.empty())
        Explain("which add-on the saved games were made with was not recorded: " + why);
}

void Saved_Game_Chosen() {
    const int slot = Chosen_Saved_Game();
    const std::string folder = Doom_Folder();
    if (slot < 0 || folder.empty()) return;
    const save_record::Slot s =
        save_record::slot(save_record::read(folder), save_record::list_saves(folder), slot);
    if (!s.addon) return;
    if (s.addon->empty()) {
        if (CBox->Status() != 1) CBox->Select();
        return;
    }
    const int entry = Entry_Of(*s.addon);
    if (entry < 0) return;  // the add-on is gone: as without a record
    LBox->ShowEntry(entry);
    if (CBox->Status() == 1) CBox->UnSelect();
}

std::string Saved_Game_Title(int slot) {
    const std::string name = "Saved Game " + std::to_string(slot + 1);
    const std::string folder = Doom_Folder();
    const save_record::Slot s =
        folder.empty() ? save_record::Slot{}
                       : save_record::slot(save_record::read(folder), save_record::list_saves(folder), slot);
    if (s.empty) return name + " is empty";
    const std::string text =
        host_text::visible(save_record::description(save_record::read_start(folder, s.newest, 24)));
    std::string title = name + " \"" + text + "\"";
    if (!s.addon) return title + ", its add-on not known";
    if (s.addon->empty()) return title + " without an add-on";
    return title + " with " + host_text::visible(File_Name(*s.addon));
}
