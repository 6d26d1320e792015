# Unit test programs: name, folder under tests/unit, libraries, labels.
# SIMULATION: needs the simulated instrument, so only in native builds.
analyzer_unit_test(unit_utilities Frameworks/Utilities LIBS analyzer_framework)
analyzer_unit_test(unit_threading Frameworks/Threading LIBS analyzer_framework)
analyzer_unit_test(unit_platform Platform LIBS vetra_platform SIMULATION)
