#!/bin/sh
# Checks that the instruction-set kernels stay apart from the baseline code.
#
#   engine/neural/check_kernel_objects.sh <build directory>
#
# 1. No object file of the network outside the AVX2 and AVX-512 kernels holds
#    an AVX instruction (a VEX/EVEX-encoded "v..." mnemonic, a ymm/zmm
#    register or a mask register), so the plug-in runs on any x86-64 CPU.
# 2. The AVX2 and AVX-512 kernel objects define no weak (COMDAT) function, so
#    the linker cannot pick one of their copies of an inline function or
#    template for the baseline code. Weak data (type information, the
#    exception personality's pointer) holds no instructions and may appear.
# Needs binutils (objdump, nm); run after building talv_tests or the plug-in.
# CTest runs it as the test neural_kernel_objects.

set -eu

build_dir=${1:?usage: $0 <build directory>}
status=0
found=0

for object in $(find "$build_dir" -path '*talv_neural.dir/*.o' -o -name 'DriveModel.cpp.o'); do
    found=$((found + 1))

    case "$object" in
        *LstmKernelAvx2.cpp.o|*LstmKernelAvx512.cpp.o)
            weak=$(nm -C --defined-only "$object" | awk '$2 == "W"')
            if [ -n "$weak" ]; then
                echo "FAIL $object defines weak functions:"; echo "$weak"; status=1
            else
                echo "ok   $object: no weak functions"
            fi
            ;;
        *)
            avx=$(objdump -d --no-show-raw-insn "$object" \
                  | grep -E '^ +[0-9a-f]+:[[:space:]]+v[a-z0-9]+ |%[yz]mm[0-9]|%k[0-7]' || true)
            if [ -n "$avx" ]; then
                echo "FAIL $object holds AVX instructions:"; echo "$avx" | head -20; status=1
            else
                echo "ok   $object: no AVX instructions"
            fi
            ;;
    esac
done

if [ "$found" -eq 0 ]; then
    echo "FAIL no network object files under $build_dir"; status=1
fi

exit $status
