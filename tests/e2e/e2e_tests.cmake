# The real application under Xvfb with its own session and accessibility buses, driven through
# AT-SPI and the keyboard. Registered only where the desktop tools it needs are installed
# (scripts/install-deps installs them).
find_program(LORIMEK_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(LORIMEK_DBUS_RUN_SESSION dbus-run-session)
find_program(LORIMEK_XVFB_E2E xvfb-run)
set(lorimek_e2e_ready OFF)
if(LORIMEK_SYSTEM_PYTHON AND LORIMEK_DBUS_RUN_SESSION AND LORIMEK_XVFB_E2E
   AND EXISTS /usr/libexec/at-spi-bus-launcher)
    execute_process(COMMAND ${LORIMEK_SYSTEM_PYTHON} -c "import pyatspi"
        RESULT_VARIABLE lorimek_pyatspi_missing OUTPUT_QUIET ERROR_QUIET)
    if(lorimek_pyatspi_missing EQUAL 0)
        set(lorimek_e2e_ready ON)
    endif()
endif()
if(lorimek_e2e_ready)
    add_test(NAME tst_e2e_desktop COMMAND ${LORIMEK_SYSTEM_PYTHON}
        ${CMAKE_CURRENT_LIST_DIR}/tst_e2e_desktop.py
        --app $<TARGET_FILE:lorimek> --cli $<TARGET_FILE:lorimek-cli>)
    set_tests_properties(tst_e2e_desktop PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
else()
    message(STATUS "tst_e2e_desktop not registered: needs python3-pyatspi, at-spi2-core, "
                   "dbus and xvfb (scripts/install-deps)")
endif()
