# Precompiled headers: three headers under src/pch are each compiled once per build, by the
# target that owns them, and every other target with the same compile options reuses that
# result instead of parsing Qt, QCoro and the standard library again in each file.
#   lorimek_pch.h       owned by lorimek_core, reused by the command line
#   lorimek_ui_pch.h    owned by lorimek_ui, reused by the application
#   lorimek_test_pch.h  owned by lorimek_test_support, reused by every test executable
# GCC takes a precompiled header only where every macro it was built with is defined the same
# (the recognition helper lacks the core's definitions, so it parses its few headers itself).
# -DLORIMEK_PCH=OFF builds without them (e.g. to check that each file includes what it uses).
option(LORIMEK_PCH "Precompile the common Qt, QCoro and standard headers" ON)
set(LORIMEK_PCH_DIR ${PROJECT_SOURCE_DIR}/src/pch)

function(lorimek_precompile target header)
    if(LORIMEK_PCH)
        target_precompile_headers(${target} PRIVATE ${LORIMEK_PCH_DIR}/${header})
    endif()
endfunction()

function(lorimek_reuse_pch target owner)
    if(LORIMEK_PCH)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    endif()
endfunction()
