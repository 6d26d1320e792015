# Unit test programs: name, folder under tests/unit, libraries, labels.
# SIMULATION: needs the simulated instrument, so only in native builds.
analyzer_unit_test(unit_utilities Frameworks/Utilities LIBS analyzer_framework)
analyzer_unit_test(unit_threading Frameworks/Threading LIBS analyzer_framework)
analyzer_unit_test(unit_platform Platform LIBS vetra_platform SIMULATION)
analyzer_unit_test(unit_sdcard Frameworks/SdCard LIBS analyzer_framework SIMULATION)
analyzer_unit_test(unit_configuration Frameworks/Configuration LIBS analyzer_framework)
if(TARGET unit_configuration)
  target_compile_definitions(unit_configuration PRIVATE ANALYZER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
analyzer_unit_test(unit_messaging Frameworks/Messaging LIBS analyzer_framework)
analyzer_unit_test(unit_measurement_arithmetic System/MeasurementEngineArithmetic LIBS analyzer_system)
analyzer_unit_test(unit_measurement System/MeasurementEngine LIBS analyzer_system SIMULATION LABELS slow)
