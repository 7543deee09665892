#pragma once

// How an emulator panel holds its pane.
enum class EmulatorAttachMode {
    // A shell pane the panel had the daemon create; closing the panel kills it.
    ownedShell,
    // An existing pane (usually an agent's): its window gets back its size, its
    // window-size option and its active pane when the panel closes.
    protectedAgent,
};
