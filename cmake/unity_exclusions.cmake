# Sources that do not share a unity batch with their neighbours: each
# defines helpers (in an unnamed namespace or as static functions) whose
# names another source of the same target uses for something else.
# vor_unity_exclude(target file...): paths from the project root.
# Targets this tree does not build (the tests in the benchmark tree) are
# passed over.
function(vor_unity_exclude target)
  if(NOT TARGET ${target})
    return()
  endif()
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

vor_unity_exclude(test_app
    tests/app/documents_test.cpp
    tests/app/help/help_test.cpp)
vor_unity_exclude(test_editor
    tests/editor/edit_clipboard_folds_test.cpp
    tests/editor/edit_clipboard_test.cpp
    tests/editor/edit_undo_folds_test.cpp
    tests/editor/edit_undo_redo_test.cpp)
vor_unity_exclude(test_highlight
    tests/highlight/pascal_property_test.cpp
    tests/highlight/pascal_scanner_test.cpp)
vor_unity_exclude(test_languages
    tests/languages/cpp_highlighter_test.cpp
    tests/languages/css_highlighter_test.cpp
    tests/languages/diff_highlighter_test.cpp
    tests/languages/html_highlighter_test.cpp
    tests/languages/ini_highlighter_test.cpp
    tests/languages/java_highlighter_test.cpp
    tests/languages/jscript_highlighter_test.cpp
    tests/languages/perl_highlighter_test.cpp
    tests/languages/php_highlighter_test.cpp
    tests/languages/po_highlighter_test.cpp
    tests/languages/python_highlighter_test.cpp
    tests/languages/sql_highlighter_test.cpp
    tests/languages/vb_highlighter_test.cpp
    tests/languages/xml_language_highlighter_test.cpp)
vor_unity_exclude(test_platform
    tests/platform/qt_canvas_test.cpp)
vor_unity_exclude(test_text
    tests/text/edit_strings_test.cpp
    tests/text/saving/stopped_copy_tail_test.cpp
    tests/text/saving/save_race_test.cpp)
vor_unity_exclude(vor_app
    app/files/save_target.cpp
    app/help/html_export.cpp
    app/search/replace_window.cpp
    app/settings/settings_dialog.cpp)
vor_unity_exclude(vor_display
    display/fold/fold_provider.cpp
    display/gutter/gutter_code_folding.cpp
    display/gutter/gutter_line_overview.cpp)
vor_unity_exclude(vor_editor
    editor/edit_search_replace.cpp)
vor_unity_exclude(vor_model
    model/edit_selection.cpp
    model/mouse_default_actions.cpp)
vor_unity_exclude(vor_text
    text/trimming_list.cpp)
