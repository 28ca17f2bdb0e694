#!/bin/sh
# tftpd-hpa in the foreground on ADDR:69 serving DIR (uploads may create
# files). Prints "pid N", then "ready" once the server listens.
dir=$1
addr=$2
in.tftpd -L -u root -c -s "$dir" --address "$addr:69" &
pid=$!
echo "pid $pid"
while ! ss -uln | grep -q "$addr:69 "; do sleep 0.01; done
echo ready
wait $pid
