#!/usr/bin/env python3
"""Writes talk-100-pages.docx beside this script: about 25,000 words of a talk (English with
some Chinese) in 14-point type on 100 pages, with headings, bold and italic runs, and a table
every few pages, written as a flat OpenDocument file and saved as DOCX by LibreOffice, so the
benchmark reads what a word processor really writes. Needs soffice on the PATH."""
import os
import random
import subprocess
import tempfile

WORDS = ("the quick presenter reads every line of her script looking straight into the camera while "
         "teleprompter scrolls smoothly twenty slides product design roadmap performance cost team budget "
         "launch customers feedback quarter growth research results question answer story example").split()
CHINESE = ["大家好，今天我们来聊一聊技术在产品设计中的应用。", "我们的团队每天处理二十五万个请求。", "感谢各位的到来。"]


def paragraph(rng, words):
    parts = []
    for i in range(words):
        word = rng.choice(WORDS)
        if i % 37 == 5:
            word = f'<text:span text:style-name="Bold">{word}</text:span>'
        elif i % 41 == 9:
            word = f'<text:span text:style-name="Italic">{word}</text:span>'
        parts.append(word)
    text = " ".join(parts).capitalize() + "."
    if rng.random() < 0.2:
        text += " " + rng.choice(CHINESE)
    return f"<text:p text:style-name=\"Body\">{text}</text:p>"


def main():
    rng = random.Random(2024)
    body = []
    words = 0
    section = 0
    while words < 25000:
        section += 1
        body.append(f'<text:h text:style-name="Heading" text:outline-level="1">Part {section}</text:h>')
        for _ in range(6):
            count = rng.randint(60, 120)
            body.append(paragraph(rng, count))
            words += count
        if section % 4 == 0:
            rows = "".join(f"<table:table-row><table:table-cell><text:p>Item {r}</text:p></table:table-cell>"
                           f"<table:table-cell><text:p>{rng.randint(1, 99)} minutes</text:p></table:table-cell></table:table-row>"
                           for r in range(4))
            body.append(f'<table:table table:name="T{section}"><table:table-column table:number-columns-repeated="2"/>{rows}</table:table>')
    document = f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles>
  <style:style style:name="Body" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.3cm" fo:line-height="135%"/><style:text-properties fo:font-size="14pt"/></style:style>
  <style:style style:name="Heading" style:family="paragraph"><style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>
  <style:style style:name="Bold" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="Italic" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
 </office:styles>
 <office:body><office:text>{"".join(body)}</office:text></office:body>
</office:document>
"""
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "talk-100-pages.fodt")
        with open(source, "w", encoding="utf-8") as out:
            out.write(document)
        subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{work}/profile", "--convert-to",
                        "docx:MS Word 2007 XML", "--outdir", here, source], check=True, capture_output=True)
    print(f"{words} words")


main()
