# Precompiled headers: the heavy third-party headers (the JSON library, the
# standard library, the toolkit, GoogleTest) are parsed once per kind of
# target instead of once per file, which is most of a cold build's time on two
# cores. Turn them off to check that every file includes what it uses.
option(TARNWICK_PRECOMPILED_HEADERS "Precompile the third-party headers" ON)

set(TARNWICK_PCH_WINDOW_FREE
  <algorithm> <chrono> <filesystem> <functional> <map> <memory> <mutex> <optional> <string>
  <string_view> <vector> <nlohmann/json.hpp>)
# The toolkit's headers, for the floors from ui up; wx/wx.h brings the common
# controls, dialogs and sizers.
set(TARNWICK_PCH_WINDOWS <wx/wx.h> <wx/notebook.h> <wx/dataview.h> <wx/weakref.h>)
set(TARNWICK_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)

# tarnwick_precompiled_headers(TARGET HEADERS header...): TARGET compiles its
# own precompiled header from the headers.
# tarnwick_precompiled_headers(TARGET REUSE_FROM OTHER): TARGET uses OTHER's,
# which was made with the same flags.
function(tarnwick_precompiled_headers target)
  if(NOT TARNWICK_PRECOMPILED_HEADERS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 pch "" "REUSE_FROM" "HEADERS")
  if(pch_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${pch_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${pch_HEADERS})
  endif()
endfunction()
