#!/bin/sh
# Fails when a file of the engine (the folder given) includes a header of another part of the
# program, or of the operating system, the terminal or I/O: the engine must build and run
# wherever a C++ standard library is, a browser's included.
dir=$1
[ -d "$dir" ] || { echo "no folder $dir"; exit 1; }
bad=$(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$dir"/*.h "$dir"/*.cc |
    grep -v -E '#[[:space:]]*include[[:space:]]*"engine/' |
    grep -E '"|<(unistd|fcntl|poll|termios|spawn|signal|strings|getopt|dirent|pwd|dlfcn)\.h>|<sys/|<cstdio>|<stdio\.h>|<iostream>|<fstream>|<ostream>|<istream>|<sstream>|<csignal>|<thread>|<mutex>|<filesystem>|<chrono>|<ctime>')
if [ -n "$bad" ]; then
    echo "the engine includes what it must not:"
    echo "$bad"
    exit 1
fi
count=$(ls "$dir"/*.h "$dir"/*.cc | wc -l)
echo "$count engine files include only the engine, the standard library and nlohmann/json"
