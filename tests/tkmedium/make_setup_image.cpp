// Writes the test image of a setup program (tests/tkmedium/pe_fixture.h) to a file, for the
// native tkmedium's tests, which have no SETUP.EXE of their own build.
//   make_setup_image FILE [TYPE]   TYPE: the resource type's name, TKSHLEXT unless given
#include <stdio.h>

#include "tests/tkmedium/pe_fixture.h"

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: make_setup_image FILE [TYPE]\n");
        return 64;
    }
    PeFixture image = argc == 3 ? MakePeFixture(argv[2]) : MakePeFixture();
    FILE *file = fopen(argv[1], "wb");
    if (!file || fwrite(image.bytes.data(), 1, image.bytes.size(), file) != image.bytes.size() || fclose(file) != 0) {
        fprintf(stderr, "make_setup_image: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
