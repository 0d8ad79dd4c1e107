# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings and sanitizers as small INTERFACE targets, linked PRIVATE by every target.
add_library(orvanta_warnings INTERFACE)
target_compile_options(orvanta_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

add_library(orvanta_sanitizers INTERFACE)
if(ORVANTA_SANITIZE)
  target_compile_options(orvanta_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(orvanta_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# Every target of ours: warnings, sanitizers.
function(orvanta_target_defaults target)
  target_link_libraries(${target} PRIVATE orvanta_warnings orvanta_sanitizers)
endfunction()

# Coverage feedback for libFuzzer in every library the fuzz targets reach.
if(ORVANTA_BUILD_FUZZ)
  target_compile_options(orvanta_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()
