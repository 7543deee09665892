#!/usr/bin/env bash
# kestrine: the terminal toolchain for agent teams on Linux.
#   kestrine-install.sh --yes [--with-fish] [--with-ghostty]
# Installs tmux with its plugin manager, the Starship prompt with an emoji font,
# and optionally the fish shell and the Ghostty terminal, with this
# distribution's own package manager (apt, dnf, pacman, zypper or apk). Each
# part announces itself on a "==> Step" line. Administrator rights come from
# sudo without a prompt, or from the desktop's authorisation dialog (pkexec);
# without either the script stops and says which command to run.
#
# The whole script is one function called on the last line, so bash has read
# all of it before anything runs (it may be read from standard input), and
# nothing it starts can read the rest of it.

main() {
  set -euo pipefail

  local yes=0 with_fish=0 with_ghostty=0
  local tpm_repository="https://github.com/tmux-plugins/tpm"
  local tpm_commit="79d90f90f7787e122a810a2e444821918334c32a"
  for argument in "$@"; do
    case "$argument" in
      --yes) yes=1 ;;
      --with-fish) with_fish=1 ;;
      --with-ghostty) with_ghostty=1 ;;
      -h|--help) usage; return 0 ;;
      *) echo "kestrine: unknown option $argument" >&2; usage >&2; return 2 ;;
    esac
  done
  if [[ $yes -ne 1 ]]; then
    echo "kestrine: nothing was changed. Run again with --yes to install." >&2
    return 2
  fi

  local manager
  manager="$(package_manager)" || {
    echo "kestrine: no supported package manager (apt, dnf, pacman, zypper, apk) was found." >&2
    return 3
  }
  echo "kestrine: installing with $manager"

  echo "==> Step 1/5: tmux + TPM"
  install_packages "$manager" tmux git
  install_plugin_manager "$tpm_repository" "$tpm_commit"

  echo "==> Step 2/5: Starship prompt + emoji font"
  install_optional "$manager" starship || echo "kestrine: Starship is not packaged here; skipped."
  install_optional "$manager" "$(font_package "$manager")" || echo "kestrine: no emoji font package here; skipped."
  if [[ -f "$HOME/.config/starship.toml" ]]; then
    cp -p "$HOME/.config/starship.toml" "$HOME/.config/starship.toml.kestrine-backup"
    echo "kestrine: your starship.toml is kept; a copy is in starship.toml.kestrine-backup."
  fi

  if [[ $with_fish -eq 1 ]]; then
    echo "==> Step 3/5: fish shell"
    install_packages "$manager" fish
    local fish_path
    fish_path="$(command -v fish)"
    if as_root chsh -s "$fish_path" "$(id -un)"; then
      echo "kestrine: your login shell is now $fish_path (revert with: chsh -s /bin/bash)."
    else
      echo "kestrine: could not change the login shell; run: chsh -s $fish_path"
    fi
  fi

  if [[ $with_ghostty -eq 1 ]]; then
    echo "==> Step 4/5: Ghostty terminal"
    install_optional "$manager" ghostty || echo "kestrine: Ghostty is not packaged here; see https://ghostty.org/download"
  fi

  echo "==> Step 5/5: done"
  return 0
}

usage() {
  echo "usage: kestrine-install.sh --yes [--with-fish] [--with-ghostty]"
}

package_manager() {
  local candidate
  for candidate in apt-get dnf pacman zypper apk; do
    if command -v "$candidate" >/dev/null 2>&1; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}

# The colour emoji font of each distribution.
font_package() {
  case "$1" in
    apt-get) echo fonts-noto-color-emoji ;;
    dnf) echo google-noto-color-emoji-fonts ;;
    pacman) echo noto-fonts-emoji ;;
    zypper) echo noto-coloremoji-fonts ;;
    apk) echo font-noto-emoji ;;
  esac
}

# Runs a command with administrator rights, never waiting on a prompt nobody sees.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif sudo -n true 2>/dev/null; then
    sudo -n "$@"
  elif command -v pkexec >/dev/null 2>&1 && [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    pkexec "$@"
  else
    echo "kestrine: administrator rights are needed for: $*" >&2
    return 1
  fi
}

install_packages() {
  local manager="$1"
  shift
  case "$manager" in
    apt-get) as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@" ;;
    dnf) as_root dnf install -y -q "$@" ;;
    pacman) as_root pacman -S --needed --noconfirm "$@" ;;
    zypper) as_root zypper --non-interactive install "$@" ;;
    apk) as_root apk add "$@" ;;
  esac
}

install_optional() {
  install_packages "$@" 2>/dev/null
}

install_plugin_manager() {
  local repository="$1" commit="$2" target="$HOME/.tmux/plugins/tpm"
  if [[ -e "$target" ]]; then
    echo "kestrine: the tmux plugin manager is already installed."
    return 0
  fi
  local partial="$target.kestrine-partial"
  rm -rf "$partial"
  mkdir -p "$(dirname "$target")"
  GIT_TERMINAL_PROMPT=0 git clone --quiet --no-checkout "$repository" "$partial"
  git -C "$partial" checkout --quiet --detach "$commit"
  if [[ "$(git -C "$partial" rev-parse HEAD)" != "$commit" ]]; then
    rm -rf "$partial"
    echo "kestrine: the plugin manager is not at its pinned commit; not installed." >&2
    return 4
  fi
  mv "$partial" "$target"
}

main "$@" </dev/null
