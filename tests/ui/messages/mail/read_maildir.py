# Reads back the mails of a Maildir as a mail program would, removing them:
# for each, "key=HEX" lines (the UTF-8 of the value in hex) for the decoded
# subject, sender, To addresses ("name|address" joined by ";"), the envelope
# recipients and the text part, then "end".
#   read_maildir.py MAILDIR
import email
import email.policy
import os
import sys

folder = os.path.join(sys.argv[1], "new")
for name in sorted(os.listdir(folder)):
    path = os.path.join(folder, name)
    with open(path, "rb") as file:
        message = email.message_from_binary_file(file, policy=email.policy.default)
    os.remove(path)

    def out(key, value):
        print(key + "=" + value.encode("utf-8").hex())

    out("subject", str(message["Subject"]))
    sender = message["From"].addresses[0]
    out("from", sender.display_name + "|" + sender.addr_spec)
    out("to", ";".join(a.display_name + "|" + a.addr_spec for a in message["To"].addresses))
    out("rcpt", str(message["X-RcptTo"]))
    text = next(part for part in message.walk() if part.get_content_type() == "text/plain")
    out("body", text.get_content())
    print("end")
