// tkunzip: the extraction engine from the command line, for developers, packagers and benchmarks.
//   tkunzip [-d DIR] [-k] [-e] [-c] [-P PASSWORD] [-o OFFSET] [-s NAME]... ARCHIVE
// Prints a line per message box and per shown name, then "result: N"; exits with N.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <list>
#include <string>

#include "tools/tkunzip/tkunzip_front.h"
#include "unzip/unzip.h"

const int EXIT_USAGE = 64;

static int Usage()
{
    fprintf(stderr, "usage: tkunzip [-d DIR] [-k] [-e] [-c] [-P PASSWORD] [-o OFFSET] [-s NAME]... ARCHIVE\n");
    return EXIT_USAGE;
}

static void PrintLine(const char *label, const char *text)
{
    std::string line = label;
    for (const char *p = text; *p; ++p) {
        if (*p == '\n')
            line += "\\n";
        else
            line += *p;
    }
    line += '\n';
    fputs(line.c_str(), stdout);
}

void PrintBox(const char *text)
{
    PrintLine("message: ", text);
}

void PrintName(const char *name)
{
    PrintLine("name: ", name);
}

int main(int argc, char **argv)
{
    // Fully buffered whatever stdout is: under Wine a character device such as /dev/null would
    // otherwise take a write per character and cost more than the extraction.
    static char outputBuffer[1 << 16];
    setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    UnzipOptions options;
    memset(&options, 0, sizeof options);
    options.reportBadCrc = 1;  // damage is reported by default; -c is still accepted
    std::list<SelectionNode> selection;  // stable addresses for the links
    const char *archive = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        if (!strcmp(arg, "-d")) {
            if (!(options.destDir = value()))
                return Usage();
        } else if (!strcmp(arg, "-k")) {
            options.keepPaths = 1;
        } else if (!strcmp(arg, "-e")) {
            options.skipEmpty = 1;
        } else if (!strcmp(arg, "-c")) {
            options.reportBadCrc = 1;  // the default
        } else if (!strcmp(arg, "-P")) {
            if (!(options.password = value()))
                return Usage();
            options.hasPassword = 1;
        } else if (!strcmp(arg, "-o")) {
            const char *text = value();
            char *end = nullptr;
            long offset = text ? strtol(text, &end, 0) : 0;
            if (!text || !*text || *end || offset < 0 || offset > 0x7FFFFFFFL)
                return Usage();
            options.startOffset = static_cast<int32_t>(offset);
        } else if (!strcmp(arg, "-s")) {
            const char *name = value();
            if (!name || strlen(name) >= sizeof(SelectionNode::name))
                return Usage();
            selection.emplace_back();
            SelectionNode &node = selection.back();
            node.next = nullptr;
            strcpy(node.name, name);
        } else if (arg[0] == '-' || archive) {
            return Usage();
        } else {
            archive = arg;
        }
    }
    if (!archive)
        return Usage();
    SelectionNode *previous = nullptr;
    for (SelectionNode &node : selection) {
        if (previous)
            previous->next = &node;
        else
            options.selection = &node;
        previous = &node;
    }
    options.archivePath = archive;
    options.ownerWindow = StartFront();
    ExtractArchive(&options);
    StopFront();
    printf("result: %d\n", static_cast<int>(options.result));
    fflush(stdout);
    return options.result;
}
