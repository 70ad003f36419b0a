# The command line tests run the built programs: build them first.
if(TARGET tst_cli)
    add_dependencies(tst_cli lorimek-cli)
    if(TARGET lorimek-ocr)
        add_dependencies(tst_cli lorimek-ocr)
    endif()
endif()
