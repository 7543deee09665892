#pragma once

// The reply records of the relay's endpoint operations, for RelayClient.h.

#include <RelayClientCore/ConversationTurn.h>
#include <RelayClientCore/CrewCreateResult.h>
#include <RelayClientCore/DaemonPortsResponse.h>
#include <RelayClientCore/InboxChangeStream.h>
#include <RelayClientCore/InboxMessage.h>
#include <RelayClientCore/InboxThread.h>
#include <RelayClientCore/PlatformNotification.h>
#include <RelayClientCore/RelayDaemon.h>
#include <RelayClientCore/RelayFileDownload.h>
#include <RelayClientCore/RelayImageAttachment.h>
#include <RelayClientCore/RelayTaskEvent.h>
#include <RelayClientCore/RelayTaskItem.h>
#include <RelayClientCore/RemoteSessionRow.h>
#include <RelayClientCore/RoutingConfig.h>
#include <RelayClientCore/TunnelEntry.h>

#include <DeviceApprovalCore/DeviceApprovalPendingRequest.h>
#include <DeviceApprovalCore/UserDevice.h>
