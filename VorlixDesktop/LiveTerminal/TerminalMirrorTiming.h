#pragma once

// The relay transport's heartbeat and handshake times; tests shorten them.
struct TerminalMirrorTiming {
    int pingIntervalMs = 10000;   // after the open, and after the message that answers a ping
    int pongTimeoutMs = 15000;    // wait for any message after a ping
    int missesBeforeReattach = 2; // expired waits in a row that replace the connection
    int handshakeTimeoutMs = 60000;
};
