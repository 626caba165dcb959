# Builds 32-bit x86 programs on a 64-bit x86 Debian machine (gcc -m32 and the i386 multiarch
# libraries of tools/setup/packages-i386), as the PCs that still have ISA slots run them.
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
