/* trove-where FORMAT NAME...: prints the file that libtrove finds for each NAME in the
   format FORMAT ("afm", "tfm", "PostScript header", ...), the way metrix finds its input.
   Exit status 0 when every NAME was found, 1 when one was not, 2 for a usage error. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <trove/trove.h>

static int format_named(const char *text, trv_file_format *format) {
    for (int i = 0; i < TRV_FMT_LAST; ++i) {
        if (strcmp(text, trv_format_type_name((trv_file_format)i)) == 0) {
            *format = (trv_file_format)i;
            return 1;
        }
    }
    return 0;
}

int main(int argc, char **argv) {
    trv_file_format format;
    int status = 0;

    if (argc < 3) {
        fprintf(stderr, "usage: %s FORMAT NAME...\n", argv[0]);
        return 2;
    }
    /* The program name selects NAME.trove-where lines of texmf.cnf. */
    trv_initialize(argv[0], "trove-where");
    if (!format_named(argv[1], &format)) {
        fprintf(stderr, "%s: unknown format `%s'\n", argv[0], argv[1]);
        return 2;
    }
    printf("path: %s\n", trv_init_format(format));
    for (int i = 2; i < argc; ++i) {
        char *found = trv_find_file(argv[i], format, 0);
        if (found == NULL) {
            printf("%s: not found\n", argv[i]);
            status = 1;
            continue;
        }
        printf("%s: %s\n", argv[i], found);
        free(found);
    }
    return status;
}
