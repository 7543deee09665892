// Builds a shared precompiled header; the header is the only content.
