#pragma once
// Small filled message objects the model tests share: bob's reply to two
// earlier messages, sent to alice and carol with a receipt asked, and
// alice's private data of it with a flag.
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/message_version_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"

namespace vc::test {

inline VellumcrestMessage FilledMessageHeader()
{
    VellumcrestMessage header;
    header.Subject = "Re: Figures";
    header.Sender = "bob";
    header.Recipients = {"alice", "carol"};
    header.HasAttachments = true;
    header.ReferenceChain = {41, 300000000000};
    return header;
}

inline VellumcrestMessageMetadata FilledMessageMetadata()
{
    VellumcrestMessageMetadata metadata;
    metadata.Text = "The totals are final.";
    metadata.ReceiptRequested = true;
    // What a newer client may store: kept as read.
    metadata.FurtherTexts = {"kept"};
    metadata.FurtherIds = {7};
    metadata.SecondFurtherIds = {8, 9};
    return metadata;
}

inline VellumcrestMessagePrivateData FilledMessagePrivateData()
{
    VellumcrestMessagePrivateData data;
    data.Flag = VellumcrestMessagePrivateData::kGreen;
    data.FlagText = "Call bob";
    data.Unread = false;
    data.Replied = true;
    data.Forwarded = true;
    data.MarkedForDeletion = true;
    data.ReceiptHandled = true;
    data.FurtherTexts = {"kept too"};
    return data;
}

} // namespace vc::test
