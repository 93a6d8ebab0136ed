// Add-on WAD scan: the names of the add-on directory's *.wad files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "dos_drives.h"
#include "dos_path.h"
#include "host_text.h"
#include "tarnwick.h"

char** Wad_Files = nullptr;

namespace {

// Add-ons unpacked into folders of their own: ", but its subfolders X and Y
// hold some ...", naming the first few, or "".
std::string Subfolders_With_Wads(const std::string& folder) {
    const std::string base = folder.back() == '\\' || folder.back() == ':' ? folder : folder + "\\";
    constexpr int shown = 3;
    std::vector<std::string> found;
    int more = 0;
    dos::FindRecord dir;
    for (int rc = dos::find_first(base + "*.*", &dir, dos::FA_DIREC); rc == 0; rc = dos::find_next(&dir)) {
        if (!(dir.attrib() & dos::FA_DIREC)) continue;
        dos::FindRecord wad;
        if (dos::find_first(base + dir.name + "\\*.wad", &wad, dos::FA_NORMAL) != 0) continue;
        if (found.size() < shown) {
            found.push_back(base + dir.name);
        } else {
            ++more;
        }
    }
    dos::set_last_error(dos::ERR_NO_MORE_FILES);
    if (found.empty()) return "";
    std::string text = ", but its subfolder" + std::string(found.size() > 1 ? "s " : " ");
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i > 0) text += i + 1 == found.size() && more == 0 ? " and " : ", ";
        text += found[i];
    }
    if (more > 0) text += " and " + std::to_string(more) + " more";
    return text + (found.size() > 1 ? " hold" : " holds") +
           " .wad files: give one of them as AddOns, or move the files into the folder itself";
}

// Why the search found nothing, for the line after the message.
void Explain_No_Wads(const std::string& Wad_Dir, int error) {
    const std::string folder = Wad_Dir.empty() ? dos::on_drive(static_cast<char>('A' + dos::getdisk()), "") : Wad_Dir;
    std::string text = "the add-on folder " + With_Host_Path(folder);
    if (error == dos::ERR_INVALID_DRIVE) {
        text += " is on a drive that is not mapped";
    } else if (error == dos::ERR_NO_MORE_FILES) {
        const std::string below = Subfolders_With_Wads(folder);
        text += " holds no *.wad file" + (below.empty() ? ": put the add-ons (.wad files) there" : below);
    } else {
        text += " does not exist";
    }
    text += Path_Form_Hint(Wad_Dir, "AddOns");
    Explain(text + "; " + Drive_Map_Hint() + "; give AddOns (in TARNWICK.INI or with -AddOns) as such a path, e.g. "
                   "C:\\DOOM\\ADDONS");
}

// No add-on to offer: the message, the reason on standard error (the host's,
// when a folder could not be listed), and the end.
[[noreturn]] void Not_Found(const char* Wad_Dir) {
    const int error = dos::last_error();
    std::printf("Wad Files not found....  Program Terminating.\n");
    if (!Explain_Host_Error()) Explain_No_Wads(Wad_Dir ? Wad_Dir : "", error);
    End_Program(1);
}

}  // namespace

int FillDirArray(const char* Wad_Dir) {
    std::string Temp = std::string(Wad_Dir ? Wad_Dir : "") + "\\*.wad";

    dos::FindRecord fileblock;
    if (dos::find_first(Temp, &fileblock, dos::FA_NORMAL) != 0) Not_Found(Wad_Dir);
    unsigned fcountr = 1;
    while (dos::find_next(&fileblock) == 0) ++fcountr;

    // Twice the count: room for the names and the null entry, and then some
    // for files that appear before the second pass.
    unsigned room = 2 * fcountr;
    Wad_Files = new char*[room];
    Wad_Files[0] = nullptr;

    fcountr = 0;
    dos::FindRecord secfile;
    int test = dos::find_first(Temp, &secfile, dos::FA_NORMAL);
    // The second pass must find files too: the list is never empty.
    if (test != 0) Not_Found(Wad_Dir);
    while (test == 0 && fcountr + 1 < room) {
        Wad_Files[fcountr] = new char[secfile.name.size() + 1];
        std::strcpy(Wad_Files[fcountr], secfile.name.c_str());
        Wad_Files[fcountr + 1] = nullptr;
        ++fcountr;
        test = dos::find_next(&secfile);
    }
    // The list box shows only so many; say so while the text screen is up.
    if (fcountr > ListBox::MaxEntries) {
        std::printf("Too many WAD files: %u found, %u left out (the list holds %u).\n", fcountr,
                    fcountr - ListBox::MaxEntries, ListBox::MaxEntries);
        std::fflush(stdout);
    }
    return static_cast<int>(fcountr);
}
