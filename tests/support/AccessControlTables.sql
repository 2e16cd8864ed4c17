-- The access-control tables that the programs read and write, in the Oracle form the layer takes.
-- One statement per block; a line holding only ";" ends a statement.
create table CLITAB (
  N number(*, 0) not null primary key,
  CODE number(*, 0),
  NUMBER_ varchar2(32),
  NUM_KD varchar2(8),
  F_NAME varchar2(64),
  S_NAME varchar2(64),
  M_NAME varchar2(64),
  CLI_KIND number(*, 0),
  DEPAR varchar2(64),
  JOB varchar2(64),
  Level_KD number(*, 0),
  LOST_KD number(*, 0),
  W_PHON varchar2(32),
  H_ADDR varchar2(128),
  H_PHONE varchar2(32),
  SERNO varchar2(32),
  ISSUED varchar2(128),
  REGISTRATION varchar2(128),
  PURPOSE varchar2(128))
;
create table CLITYPES (
  CLI_KIND number(*, 0) not null primary key,
  KIND_OPIS varchar2(100),
  INDICATION char(1))
;
create table LOGTAB (
  N number(*, 0) not null primary key,
  DT date,
  EV_N number(*, 0),
  POBJ_N number(*, 0),
  CLI_N number(*, 0))
;
create table DBCMDS (
  TABN number(*, 0),
  RECN number(*, 0),
  ACT number(*, 0))
;
create table PERSONNEL (
  USER_ID number(*, 0),
  NUM varchar2(32),
  TABN varchar2(32),
  DEPARTMENT_ID number(*, 0),
  PROFESSION_ID number(*, 0),
  ORG_ID number(*, 0),
  JOB varchar2(255),
  CLI_KIND number(*, 0))
;
create table DEPARTMENT (
  CODE number(*, 0),
  NAME varchar2(255),
  FULL_NAME varchar2(255),
  DATE_START date)
;
create table PROFESSION (
  PROFESSION_ID number(*, 0),
  NAME varchar2(255),
  FULL_NAME varchar2(255),
  DATE_START date)
;
create table AlienOrg (
  ORG_ID number(*, 0),
  NAME varchar2(255))
;
create sequence SEQ_DEPJOB start with 1
;
