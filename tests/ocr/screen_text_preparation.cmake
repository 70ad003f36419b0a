# The recognition helper's image preparation is compiled into its test directly.
if(TARGET tst_screen_text_preparation)
    target_sources(tst_screen_text_preparation
        PRIVATE ${PROJECT_SOURCE_DIR}/src/ocr/screen_text_preparation.cpp)
    target_include_directories(tst_screen_text_preparation PRIVATE ${PROJECT_SOURCE_DIR}/src/ocr)
endif()
