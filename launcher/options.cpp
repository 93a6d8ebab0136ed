// Option table, configuration file TARNWICK.INI and command-line options.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "console.h"
#include "diagnostics.h"
#include "dos_drives.h"
#include "host_text.h"
#include "tarnwick.h"

namespace {

char DefaultDoomDir[] = "C:\\DOOM";
char DefaultAddOns[] = "C:\\DOOM";
char EmptyText[] = "";

// Values read from the configuration file; they stay for the whole run, as
// the option variables may point at any of them.
std::deque<std::string> IniValues;

bool Is_Space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool Same_Name(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (Lower(*a) != Lower(*b)) return false;
    }
    return *a == *b;
}

// Reads the next line like fgets; false at the end of the file. A read error
// is not the end: it ends the program, with the reason on standard error.
bool Read_Line(char* line, int size, std::FILE* ini) {
    for (;;) {
        errno = 0;
        if (std::fgets(line, size, ini)) return true;
        if (!std::ferror(ini)) return false;
        int err = errno != 0 ? errno : EIO;
        if (err != EINTR) {
            const std::string host = dos::host_path("TARNWICK.INI");
            Explain_Errno(host.empty() ? std::string("TARNWICK.INI") : host, err);
            End_Program(1);
        }
        std::clearerr(ini);
    }
}

// The record named `name`, or the OPT_END record when none is.
CMD_Opts* Find_Option(const char* name) {
    CMD_Opts* opt = options;
    while (opt->Opt_Type != OPT_END && !Same_Name(opt->Opt_Name, name)) ++opt;
    return opt;
}

}  // namespace

char* DoomDir = DefaultDoomDir;
char* AddOns = DefaultAddOns;

CMD_Opts options[3] = {
    {"DoomDir", OPT_STRING, "Doom Directory is", &DoomDir},
    {"AddOns", OPT_STRING, "Add-On's Directory is", &AddOns},
    {nullptr, OPT_END, nullptr, nullptr},
};

int Read_INI() {
    std::FILE* ini = dos::fopen("TARNWICK.INI", "r");
    if (!ini) {
        std::printf("Warning: Configuration file not found - TARNWICK.INI.\n");
        std::printf("--------          USING DEFAULTS.         -------- \n\n");
        std::printf("            PRESS ANY KEY TO CONTINUE\n");
        // There but not readable, or not looked up: say why; else where it
        // was looked for and where the menu would find one.
        if (!Explain_Host_Error()) Explain_No_Ini();
        Wait_Key();
        return 1;
    }

    char line[1024];
    while (Read_Line(line, sizeof line, ini)) {
        std::size_t len = std::strlen(line);
        if (line[0] == '%') continue;
        if (len < 2) continue;
        if (line[len - 1] == '\n') line[--len] = '\0';
        if (len > 0 && line[len - 1] == '\\') line[--len] = '\0';

        std::size_t pos = 0;
        while (pos < len && Is_Space(line[pos])) ++pos;
        char* option = line + pos;
        while (pos < len && line[pos] != '=' && !Is_Space(line[pos])) ++pos;

        char* value = line + len;  // a key without a value part gets ""
        if (pos < len) {
            bool at_equals = line[pos] == '=';
            line[pos++] = '\0';
            while (pos < len && Is_Space(line[pos])) ++pos;
            if (!at_equals) {
                // No '=' right after the key: one character is skipped in
                // its place, whatever it is (never past the line's end).
                if (pos < len) ++pos;
                while (pos < len && Is_Space(line[pos])) ++pos;
            }
            value = line + pos;
        }
        for (char* c = value; *c; ++c) {
            if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
        }

        CMD_Opts* opt = Find_Option(option);
        if (opt->Opt_Type == OPT_END) {
            std::printf("Invalid option in %s: %s \n", "TARNWICK.INI", host_text::quoted(option).c_str());
        } else if (opt->Opt_Type == OPT_STRING) {
            IniValues.emplace_back(value);
            *static_cast<char**>(opt->data_ptr) = IniValues.back().data();
        } else {
            // "/n/n" (slashes, not line ends) is the program's own text, kept exactly.
            std::printf("Unknown Option Type!/n/n");
        }
    }
    std::fclose(ini);
    return 0;
}

void Cmd_Line_Opts(int argc, char** argv) {
    while (argc > 0) {
        const char* arg = *argv ? *argv : "";
        if (arg[0] != '-') std::printf("Please Start Command Line Options with a '-'\n");
        // An empty argument has no first character to drop: its name is "".
        const char* name = arg[0] ? arg + 1 : arg;
        CMD_Opts* opt = Find_Option(name);
        if (opt->Opt_Type == OPT_END) {
            std::printf("Invalid Argument: \"%s\"\n", host_text::quoted(arg).c_str());
        } else if (opt->Opt_Type == OPT_STRING) {
            if (argc <= 1) {
                std::printf("Missing Argument after %s\n", host_text::quoted(arg).c_str());
                *static_cast<char**>(opt->data_ptr) = EmptyText;
                return;
            }
            --argc;
            ++argv;
            *static_cast<char**>(opt->data_ptr) = *argv;
        } else {
            std::printf("Unknown Option Type!\n");
        }
        --argc;
        ++argv;
    }
}
