# Qt's own catalogues (qtbase, qtmultimedia, qtscript) beside the program, in its
# translations folder where the application object looks for them. Debian keeps
# them in Qt's translations folder (package qttranslations5-l10n).
get_target_property(_qmake Qt5::qmake IMPORTED_LOCATION)
execute_process(COMMAND ${_qmake} -query QT_INSTALL_TRANSLATIONS
  OUTPUT_VARIABLE _qt_transl_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
file(GLOB _qt_catalogues
  ${_qt_transl_dir}/qtbase_*.qm ${_qt_transl_dir}/qtmultimedia_*.qm ${_qt_transl_dir}/qtscript_*.qm)
set(_transl_out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations)
if(_qt_catalogues)
  add_custom_target(marisco_qt_translations ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_transl_out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_qt_catalogues} ${_transl_out}
    COMMENT "Copying Qt's catalogues to the translations folder"
    VERBATIM)
else()
  message(WARNING "Qt's catalogues not found in '${_qt_transl_dir}': Qt's dialogs stay English")
  add_custom_target(marisco_qt_translations)
endif()
