/* trove: TeX file search.  The C interface of libtrove.
 *
 * Every string a function returns as "new" is allocated with malloc and belongs to the
 * caller, who releases it with free(); lists are null-ended arrays released with
 * trv_free_list().  Failures are reported by message and exit status, as each function
 * says, or by a null result. */
#ifndef TROVE_TROVE_H
#define TROVE_TROVE_H

#include <stdint.h>
#include <stdio.h>

#if defined(_WIN32)
#define TRV_API __declspec(dllexport)
#else
#define TRV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** The 45 file formats. */
typedef enum trv_file_format {
    TRV_FMT_GF = 0,
    TRV_FMT_PK,
    TRV_FMT_BITMAP_FONT,
    TRV_FMT_TFM,
    TRV_FMT_AFM,
    TRV_FMT_BASE,
    TRV_FMT_BIB,
    TRV_FMT_BST,
    TRV_FMT_CNF,
    TRV_FMT_DB,
    TRV_FMT_FMT,
    TRV_FMT_FONTMAP,
    TRV_FMT_MEM,
    TRV_FMT_MF,
    TRV_FMT_MFPOOL,
    TRV_FMT_MFT,
    TRV_FMT_MP,
    TRV_FMT_MPPOOL,
    TRV_FMT_MPSUPPORT,
    TRV_FMT_OCP,
    TRV_FMT_OFM,
    TRV_FMT_OPL,
    TRV_FMT_OTP,
    TRV_FMT_OVF,
    TRV_FMT_OVP,
    TRV_FMT_PICT,
    TRV_FMT_TEX,
    TRV_FMT_TEXDOC,
    TRV_FMT_TEXPOOL,
    TRV_FMT_TEXSOURCE,
    TRV_FMT_PS_HEADER,
    TRV_FMT_TROFF_FONT,
    TRV_FMT_TYPE1,
    TRV_FMT_VF,
    TRV_FMT_LUMEN_CONFIG,
    TRV_FMT_IST,
    TRV_FMT_TRUETYPE,
    TRV_FMT_TYPE42,
    TRV_FMT_FORGE,
    TRV_FMT_PROGRAM_TEXT,
    TRV_FMT_PROGRAM_BINARY,
    TRV_FMT_MISCFONTS,
    TRV_FMT_WEB,
    TRV_FMT_CWEB,
    TRV_FMT_OPENTYPE,
    TRV_FMT_LAST /* the number of formats, 45 */
} trv_file_format;

/** Bits of TROVE_DEBUG. */
enum trv_debug_flag {
    TRV_DEBUG_STAT = 1,
    TRV_DEBUG_HASH = 2,
    TRV_DEBUG_FOPEN = 4,
    TRV_DEBUG_PATHS = 8,
    TRV_DEBUG_EXPAND = 16,
    TRV_DEBUG_SEARCH = 32,
    TRV_DEBUG_VARS = 64,
    TRV_DEBUG_SHM = 128
};

/* ---- start-up ---------------------------------------------------------------------- */

/** Starts the library: debug switches, environment defaults, the executable's location,
    the program names.  The shared tables and the configuration follow at the first call
    that needs them, so that a program which ends before any lookup (a help text, a usage
    error) makes no shared block.  Fatal errors exit. */
TRV_API void trv_initialize(const char *argv0, const char *program_name);

/* ---- finding and opening files ----------------------------------------------------- */

/** The format's expanded search path, built on first use; owned by the library. */
TRV_API const char *trv_init_format(trv_file_format format);
/** New string naming the file found, or null. */
TRV_API char *trv_find_file(const char *name, trv_file_format format, int must_exist);
/** The open file; exits when it is not found or cannot be opened. */
TRV_API FILE *trv_open_file(const char *name, trv_file_format format);
/** Every file found for name along path (forced search); a null-ended list. */
TRV_API char **trv_search_all(const char *path, const char *name);
/** The first file found for name along path, or null. */
TRV_API char *trv_search_first(const char *path, const char *name, int must_exist);
/** Every directory the elements of path stand for on disk, "//" expanded, in the order of the
    search, each ending with a separator; a null-ended list. */
TRV_API char **trv_path_directories(const char *path);

/** Facts of the format table: the type name ("afm"), and the null-ended suffix lists
    (null when the format has none).  All owned by the library. */
TRV_API const char *trv_format_type_name(trv_file_format format);
TRV_API const char *const *trv_format_default_suffixes(trv_file_format format);
TRV_API const char *const *trv_format_other_suffixes(trv_file_format format);

/* ---- variables and expansion ------------------------------------------------------- */

/** New string: the variable's value from the environment or texmf.cnf, expanded; or null. */
TRV_API char *trv_variable_value(const char *name);
/** New string: text with every variable reference replaced. */
TRV_API char *trv_expand_variables(const char *text);
/** New string: every element of path with variables and braces expanded. */
TRV_API char *trv_expand_path(const char *path);
/** New string: name with its variables replaced and a leading "~" made the home directory. */
TRV_API char *trv_expand_name(const char *name);

/* ---- traced opening ---------------------------------------------------------------- */

/** fopen that fetches http:// and ftp:// names first and traces under TRV_DEBUG_FOPEN. */
TRV_API FILE *trv_traced_fopen(const char *name, const char *mode);
/** fclose with the matching trace. */
TRV_API int trv_traced_fclose(FILE *stream);

/* ---- the shared block -------------------------------------------------------------- */

typedef struct trv_table_status {
    int number;       /* table number, 0 to 63 */
    const char *name; /* "TRV_HASH_CNF", ... */
    uint32_t buckets; /* 0 when the table is marked unusable */
    uint32_t entries;
} trv_table_status;

typedef struct trv_block_status {
    int exists;       /* the block is attached */
    int created_here; /* this process created it */
    uint32_t size;    /* memory_size */
    uint32_t used;    /* first_free_address */
    int table_count;  /* entries used in tables[] */
    trv_table_status tables[64];
} trv_block_status;

/** Fills *status with this user's shared block as this process sees it, attaching it and
    loading the configuration first when start-up put that off; 0 on success. */
TRV_API int trv_shared_block_status(trv_block_status *status);

/* ---- databases --------------------------------------------------------------------- */

/* One ls-R database as this process uses it. */
typedef struct trv_db_source {
    char *ls_r;    /* the ls-R file */
    char *index;   /* the index file that answers for it; NULL when its entries are in the
                      shared table or in this process's memory */
    int in_memory; /* its index was built by this process and could not be written */
} trv_db_source;

/** The ls-R databases in search order and where the entries of each come from, starting the
    library's tables first when start-up put that off. *count gets their number; the result
    (NULL when there is none) is released with trv_free_db_sources. */
TRV_API trv_db_source *trv_db_sources(int *count);
TRV_API void trv_free_db_sources(trv_db_source *sources, int count);

/** Writes DIR/ls-R for the tree below DIR, replacing an earlier one atomically; 0 on
    success, 1 after a message on standard error. */
TRV_API int trv_make_ls_r(const char *dir);
/** Writes DIR/ls-R.index, the index of DIR/ls-R, replacing an earlier one atomically; 0 on
    success, 1 when the ls-R has no usable entry or the index cannot be written there (the
    first process to read the ls-R then writes one into its user's cache). */
TRV_API int trv_write_ls_r_index(const char *dir);

/* ---- memory ------------------------------------------------------------------------ */

/** Releases a null-ended list returned by the library, and its strings. */
TRV_API void trv_free_list(char **list);

#ifdef __cplusplus
}
#endif

#endif /* TROVE_TROVE_H */
