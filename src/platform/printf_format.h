// The format archetype of printf-like functions: MinGW's C99 printf on Windows (the C++
// runtime selects it, so "%zu" and "%lld" work), the C library's elsewhere.
#pragma once

#if defined(__MINGW32__)
#define TRV_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(gnu_printf, format_index, first_argument)))
#else
#define TRV_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(printf, format_index, first_argument)))
#endif
