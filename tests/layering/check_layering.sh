#!/usr/bin/env bash
# Holds the program's layers to the rules below. For every library and
# program under src/: each library it links, and the library of each project
# header its files include, must be listed in its rule. The headless logger
# must load no Qt library but Core, Sql and SerialPort (no Qt Gui, no D-Bus).
#
# Usage: check_layering.sh SOURCE_ROOT TARGETS_FILE LOGGER_EXECUTABLE
#   TARGETS_FILE holds one line per target under SOURCE_ROOT, written by the
#   build: name, type, folder below SOURCE_ROOT, the libraries it links.
set -u
src=$1
targets_file=$2
logger=$3
status=0

fail()
{
    echo "$*"
    status=1
}

# What each target may depend on besides itself, in its links and includes.
# A new dependency is added here on purpose, or not at all.
declare -A may
may[bm_base]="Qt6::Core"
may[bm_decode]="bm_base Qt6::Core"
may[bm_decode_view]="bm_decode bm_base Qt6::Core Qt6::Gui Qt6::Widgets"
may[bm_link]="bm_base Qt6::Core Qt6::SerialPort"
may[bm_hid]="bm_base Qt6::Core PkgConfig::UDEV"
may[bm_records]="bm_decode bm_base Qt6::Core Qt6::Sql"
may[bm_records_view]="bm_records bm_decode bm_base Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Charts Qt6::PrintSupport Qt6::Svg"
may[bm_publish]="bm_base Qt6::Core PkgConfig::MOSQUITTO"
may[bm_session]="bm_link bm_hid bm_records bm_publish bm_decode bm_base Qt6::Core"
may[bm_app]="bm_session bm_publish bm_decode_view bm_records_view bm_link bm_hid bm_records bm_decode bm_base
             Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Charts Qt6::PrintSupport Qt6::SerialPort Qt6::Svg"
may[brenmoor5082]="bm_app"
may[bm_cli]="bm_session bm_publish bm_link bm_hid bm_records bm_decode bm_base Qt6::Core"
may[brenmoor5082-log]="bm_cli"

# Qt libraries the headless logger may load.
logger_qt="Core Sql SerialPort"

allowed()
{
    local target=$1 dependency=$2
    [ "$target" = "$dependency" ] && return 0
    [[ " ${may[$target]//$'\n'/ } " == *" $dependency "* ]]
}

[ -s "$targets_file" ] || {
    echo "no targets listed in $targets_file"
    exit 1
}

declare -A folder_target # folder below src -> the target whose rule its files follow
while read -r name type folder links; do
    case $type in
    STATIC_LIBRARY | SHARED_LIBRARY | OBJECT_LIBRARY | MODULE_LIBRARY | EXECUTABLE) ;;
    *) continue ;;
    esac
    if [ -z "${may[$name]+set}" ]; then
        fail "$name (src/$folder) has no layering rule: add one to $0"
        continue
    fi
    for link in $links; do
        allowed "$name" "$link" || fail "$name links $link, which its rule does not allow"
    done
    # A folder's files follow its library's rule, or its program's when it has no library.
    if [[ $type == *LIBRARY || -z "${folder_target[$folder]+set}" ]]; then
        folder_target[$folder]=$name
    fi
done <"$targets_file"

# The library folder holding an included header: the longest folder that is
# a prefix of the header's path.
owner_of()
{
    local path=$1 best=""
    for folder in "${!folder_target[@]}"; do
        if [[ $path == "$folder"/* && ${#folder} -gt ${#best} ]]; then
            best=$folder
        fi
    done
    echo "$best"
}

for folder in "${!folder_target[@]}"; do
    target=${folder_target[$folder]}
    for file in "$src/$folder"/*.h "$src/$folder"/*.cpp; do
        [ -e "$file" ] || continue
        while IFS= read -r line; do
            header=${line#*\"}
            header=${header%%\"*}
            owner=$(owner_of "$header")
            if [ -z "$owner" ]; then
                fail "${file#"$src"/} includes \"$header\", which belongs to no library"
                continue
            fi
            dependency=${folder_target[$owner]}
            allowed "$target" "$dependency" \
                || fail "${file#"$src"/} includes \"$header\": $target may not depend on $dependency"
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
    done
done

loaded=$(ldd "$logger") || fail "ldd cannot read $logger"
for library in $(grep -oE 'libQt6[A-Za-z]+' <<<"$loaded" | sort -u); do
    module=${library#libQt6}
    [[ " $logger_qt " == *" $module "* ]] || fail "$logger loads Qt $module ($library)"
done

[ $status -eq 0 ] && echo "ok: layering"
exit $status
